// Frames drawn straight into a window of the back buffer's size: the window
// shows them upright before Present has to copy anything, a read of the back
// buffer in the middle of a frame takes its colour, alpha, depth and stencil
// out of the window whole, and the frame goes on where it was.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "GLDeviceFixture.h"

namespace {

using namespace d9;

constexpr unsigned kSize = 8;
constexpr DWORD kClearAll = CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL;

class GLWindowFrameTest : public vlxtest::GLDeviceFixture {
protected:
    GLWindowFrameTest() : GLDeviceFixture(kSize, true) {}

    void SetViewport(unsigned x, unsigned y, unsigned width, unsigned height)
    {
        Viewport viewport;
        viewport.x = x;
        viewport.y = y;
        viewport.width = width;
        viewport.height = height;
        ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    }

    // A frame that uses what flips between our images and the window: a
    // clear bounded by a viewport off the top-left corner, a draw through
    // another, culling by the winding on screen, and the depth test.
    void DrawScene()
    {
        ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF0000FFu, 1.0f, 0), D3D_OK);
        SetViewport(1, 2, 3, 2);
        device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
        SetViewport(6, 0, 2, 3);
        DrawFullQuad(0xFFFF00FFu);
        SetViewport(0, 0, kSize, kSize);
        device_->SetRenderState(RS_CULLMODE, CULL_CCW);
        DrawQuad(0, 0, 4, 1, 0xFFFF0000u);
        DrawQuad(4, 0, 6, 1, 0xFFFFFFFFu, 1, 1, 0, true);
        device_->SetRenderState(RS_CULLMODE, CULL_NONE);
        device_->SetRenderState(RS_ZENABLE, 1);
        device_->SetRenderState(RS_ZFUNC, CMP_LESS);
        DrawQuad(4, 4, 8, 8, 0xFFFFFF00u, 1, 1, 0.3f);
        DrawQuad(5, 5, 8, 8, 0xFFFFFFFFu, 1, 1, 0.6f);
        device_->SetRenderState(RS_ZENABLE, 0);
    }

    static std::vector<std::uint32_t> ExpectedScene()
    {
        std::vector<std::uint32_t> image(kSize * kSize, 0xFF0000FFu);
        auto fill = [&image](unsigned left, unsigned top, unsigned right, unsigned bottom, std::uint32_t colour) {
            for (unsigned y = top; y < bottom; ++y)
                for (unsigned x = left; x < right; ++x) image[y * kSize + x] = colour;
        };
        fill(1, 2, 4, 4, 0xFF00FF00u);
        fill(6, 0, 8, 3, 0xFFFF00FFu);
        fill(0, 0, 4, 1, 0xFFFF0000u);
        fill(4, 4, 8, 8, 0xFFFFFF00u);
        return image;
    }
    // Starts again from the device's first state: a reset, and the fixture's drawing states.
    void Restart()
    {
        PresentParameters pp;
        pp.backBufferWidth = pp.backBufferHeight = kSize;
        pp.backBufferFormat = FMT_A8R8G8B8;
        pp.windowed = true;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = FMT_D24S8;
        ASSERT_EQ(device_->Reset(&pp), D3D_OK);
        device_->SetVertexDeclaration(decl_);
        device_->SetRenderState(RS_LIGHTING, 0);
        device_->SetRenderState(RS_ZENABLE, 0);
        device_->SetRenderState(RS_CULLMODE, CULL_NONE);
        UseDiffuseOnly();
    }

    // Three frames as the graphic module draws them: a texture drawn with the
    // automatic depth surface and shown on the screen, reads of the back
    // buffer during and after a frame, a frame that does not clear, stencil
    // counts, and a copy of the depth surface tested against. What the window
    // shows after each Present and what the reads return, in order. Without
    // throughWindow, every whole clear is split in two: the frames stay in
    // the device's own buffers.
    std::vector<std::vector<std::uint32_t>> DrawFrames(bool throughWindow)
    {
        std::vector<std::vector<std::uint32_t>> seen;
        auto clearAll = [&](D3DCOLOR colour) {
            if (throughWindow) {
                device_->Clear(0, nullptr, kClearAll, colour, 1.0f, 0);
                return;
            }
            device_->Clear(0, nullptr, CLEAR_TARGET, colour, 1.0f, 0);
            device_->Clear(0, nullptr, CLEAR_ZBUFFER | CLEAR_STENCIL, colour, 1.0f, 0);
        };
        auto present = [&] {
            EXPECT_EQ(device_->Present(), D3D_OK);
            seen.push_back(ReadWindow());
        };
        Surface* back = nullptr;
        Surface* autoDepth = nullptr;
        Surface* copy = nullptr;
        Texture* texture = nullptr;
        Surface* level = nullptr;
        device_->GetBackBuffer(&back);
        device_->GetDepthStencilSurface(&autoDepth);
        EXPECT_EQ(device_->CreateDepthStencilSurface(kSize, kSize, FMT_D24S8, MultiSampleType(0), 0, false, &copy),
                  D3D_OK);
        EXPECT_EQ(device_->CreateTexture(kSize, kSize, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &texture),
                  D3D_OK);
        texture->GetSurfaceLevel(0, &level);

        clearAll(0xFF202020u);
        device_->SetRenderState(RS_ZENABLE, 1);
        device_->SetRenderState(RS_ZFUNC, CMP_LESS);
        DrawQuad(1, 1, 5, 5, 0xFFFF0000u, 1, 1, 0.5f);
        device_->SetRenderTarget(0, level);
        device_->Clear(0, nullptr, CLEAR_TARGET, 0x80000080u, 1.0f, 0);
        DrawQuad(0, 0, kSize, kSize, 0xFF00FF00u, 1, 1, 0.7f);
        device_->SetRenderTarget(0, back);
        seen.push_back(ReadBack());
        device_->SetRenderState(RS_ZENABLE, 0);
        device_->SetTexture(0, texture);
        device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        DrawQuad(4, 4, kSize, kSize, 0xFFFFFFFFu, kSize, kSize);
        device_->SetTexture(0, nullptr);
        UseDiffuseOnly();
        DrawQuad(0, 6, 2, kSize, 0xFF0000FFu);
        present();
        seen.push_back(ReadBack());

        DrawQuad(6, 0, kSize, 2, 0xFFFFFF00u);
        present();

        clearAll(0xFF000000u);
        device_->SetRenderState(RS_ZENABLE, 1);
        device_->SetRenderState(RS_STENCILENABLE, 1);
        device_->SetRenderState(RS_STENCILPASS, STENCILOP_INCR);
        device_->SetRenderState(RS_COLORWRITEENABLE, 0);
        DrawQuad(0, 0, 5, 5, 0xFFFFFFFFu, 1, 1, 0.3f);
        DrawQuad(3, 3, 7, 7, 0xFFFFFFFFu, 1, 1, 0.6f);
        device_->SetRenderState(RS_COLORWRITEENABLE, 0xF);
        device_->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
        device_->SetRenderState(RS_STENCILREF, 2);
        device_->SetRenderState(RS_STENCILPASS, STENCILOP_KEEP);
        device_->SetRenderState(RS_ZENABLE, 0);
        DrawFullQuad(0xFF00FFFFu);
        device_->SetRenderState(RS_STENCILENABLE, 0);
        EXPECT_EQ(device_->StretchRect(autoDepth, nullptr, copy, nullptr, TEXF_POINT), D3D_OK);
        device_->SetDepthStencilSurface(copy);
        device_->SetRenderState(RS_ZENABLE, 1);
        DrawQuad(0, 0, kSize, 4, 0xFFFF8000u, 1, 1, 0.5f);
        device_->SetDepthStencilSurface(autoDepth);
        DrawQuad(0, 4, kSize, kSize, 0xFF8000FFu, 1, 1, 0.5f);
        present();
        seen.push_back(ReadBack());

        for (Surface* surface : {back, autoDepth, copy, level}) surface->Release();
        texture->Release();
        return seen;
    }
};

TEST_F(GLWindowFrameTest, FramesThroughTheWindowMatchTheSameFramesInTheDevicesOwnBuffers)
{
    Restart();
    const std::vector<std::vector<std::uint32_t>> own = DrawFrames(false);
    Restart();
    const std::vector<std::vector<std::uint32_t>> window = DrawFrames(true);
    ASSERT_EQ(window.size(), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(window[i], own[i]) << "image " << i;
}

TEST_F(GLWindowFrameTest, AFrameClearedWholeIsDrawnUprightInTheWindowAndReadsBackTheSame)
{
    UseDiffuseOnly();
    DrawScene();
    // Already in the window: Present has nothing to copy.
    EXPECT_EQ(ReadWindow(), ExpectedScene());
    ASSERT_EQ(device_->Present(), D3D_OK);
    EXPECT_EQ(ReadWindow(), ExpectedScene());
    DrawScene();
    EXPECT_EQ(ReadBack(), ExpectedScene());
    ASSERT_EQ(device_->Present(), D3D_OK);
    EXPECT_EQ(ReadWindow(), ExpectedScene());
}

TEST_F(GLWindowFrameTest, AReadInTheMiddleOfAFrameKeepsItsAlphaDepthAndStencil)
{
    UseDiffuseOnly();
    ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0x800000FFu, 1.0f, 0), D3D_OK);
    // The left half: nearer, and marked in the stencil.
    device_->SetRenderState(RS_ZENABLE, 1);
    device_->SetRenderState(RS_ZFUNC, CMP_LESS);
    device_->SetRenderState(RS_STENCILENABLE, 1);
    device_->SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
    device_->SetRenderState(RS_STENCILPASS, STENCILOP_REPLACE);
    device_->SetRenderState(RS_STENCILREF, 1);
    DrawQuad(0, 0, 4, kSize, 0x40FF0000u, 1, 1, 0.2f);
    std::vector<std::uint32_t> expected(kSize * kSize, 0x800000FFu);
    for (unsigned y = 0; y < kSize; ++y)
        for (unsigned x = 0; x < 4; ++x) expected[y * kSize + x] = 0x40FF0000u;
    EXPECT_EQ(ReadBack(), expected);

    // The frame goes on: a farther quad over everything shows on the right only.
    device_->SetRenderState(RS_STENCILENABLE, 0);
    DrawQuad(0, 0, kSize, kSize, 0xFF00FF00u, 1, 1, 0.5f);
    for (unsigned y = 0; y < kSize; ++y)
        for (unsigned x = 4; x < kSize; ++x) expected[y * kSize + x] = 0xFF00FF00u;
    EXPECT_EQ(ReadBack(), expected);
    const std::vector<unsigned char> stencil = ReadStencil();
    for (unsigned y = 0; y < kSize; ++y)
        for (unsigned x = 0; x < kSize; ++x) EXPECT_EQ(stencil[y * kSize + x], x < 4 ? 1 : 0) << x << "," << y;
    ASSERT_EQ(device_->Present(), D3D_OK);
    const std::vector<std::uint32_t> window = ReadWindow();
    for (std::size_t i = 0; i < window.size(); ++i) EXPECT_EQ(window[i] & 0xFFFFFFu, expected[i] & 0xFFFFFFu) << i;
}

TEST_F(GLWindowFrameTest, WithoutADepthStencilSurfaceTheWindowsDepthIsNeitherTestedNorWritten)
{
    UseDiffuseOnly();
    ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF000000u, 0.0f, 0), D3D_OK);
    Surface* depth = nullptr;
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
    device_->SetRenderState(RS_ZENABLE, 1);
    device_->SetRenderState(RS_ZFUNC, CMP_LESS);
    device_->SetRenderState(RS_STENCILENABLE, 1);
    device_->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
    device_->SetRenderState(RS_STENCILREF, 7);
    DrawFullQuad(0xFFFF0000u, 0.9f);
    EXPECT_EQ(ReadWindow(), std::vector<std::uint32_t>(kSize * kSize, 0xFFFF0000u));
    // The automatic surface comes back with the depth it was cleared to.
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
    depth->Release();
    device_->SetRenderState(RS_STENCILENABLE, 0);
    DrawFullQuad(0xFF00FF00u, 0.5f);
    EXPECT_EQ(ReadBack(), std::vector<std::uint32_t>(kSize * kSize, 0xFFFF0000u));
}

TEST_F(GLWindowFrameTest, TakingTheDepthStencilSurfaceAwayAndBackTurnsTheWindowsDepthTestOffAndOn)
{
    UseDiffuseOnly();
    device_->SetRenderState(RS_ZENABLE, 1);
    device_->SetRenderState(RS_ZFUNC, CMP_LESS);
    ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF000000u, 1.0f, 0), D3D_OK);
    DrawFullQuad(0xFFFF0000u, 0.5f);
    Surface* depth = nullptr;
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    // Nothing else changes between the draws: no surface, no depth test.
    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
    DrawQuad(0, 0, kSize, 4, 0xFF00FF00u, 1, 1, 0.8f);
    EXPECT_EQ(ReadWindow()[0], 0xFF00FF00u);
    // The surface back: the far quad stays behind what was drawn first.
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
    depth->Release();
    DrawQuad(0, 4, kSize, kSize, 0xFF0000FFu, 1, 1, 0.8f);
    std::vector<std::uint32_t> expected(kSize * kSize, 0xFFFF0000u);
    for (unsigned i = 0; i < kSize * 4; ++i) expected[i] = 0xFF00FF00u;
    EXPECT_EQ(ReadWindow(), expected);
    EXPECT_EQ(ReadBack(), expected);
}

TEST_F(GLWindowFrameTest, AFrameThatDoesNotClearDrawsOverTheLastOne)
{
    UseDiffuseOnly();
    ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    DrawQuad(0, 0, 4, 4, 0xFFFF0000u);
    ASSERT_EQ(device_->Present(), D3D_OK);
    DrawQuad(4, 4, 8, 8, 0xFF00FF00u);
    ASSERT_EQ(device_->Present(), D3D_OK);
    std::vector<std::uint32_t> expected(kSize * kSize, 0xFF0000FFu);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x) {
            expected[y * kSize + x] = 0xFFFF0000u;
            expected[(y + 4) * kSize + x + 4] = 0xFF00FF00u;
        }
    EXPECT_EQ(ReadWindow(), expected);
}

TEST_F(GLWindowFrameTest, ADeviceMadeAfterOneThatDrewIntoTheWindowDrawsItsOwnImagesUpright)
{
    UseDiffuseOnly();
    ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    DrawQuad(0, 0, kSize, 1, 0xFFFF0000u);
    CloseDevice();
    // Twice the window's size: this one keeps its frames in its own back buffer.
    OpenDevice(2 * kSize);
    UseDiffuseOnly();
    ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    // The top half of the new back buffer, in the fixture's units of half its side.
    DrawQuad(0, 0, kSize, kSize / 2, 0xFFFF0000u);
    const std::vector<std::uint32_t> pixels = ReadBack();
    EXPECT_EQ(pixels.front(), 0xFFFF0000u);
    EXPECT_EQ(pixels.back(), 0xFF0000FFu);
}

TEST_F(GLWindowFrameTest, AnotherDeviceMadeAndReleasedInTheMiddleOfAFrameLeavesItUpright)
{
    UseDiffuseOnly();
    ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    DrawQuad(0, 0, kSize, 1, 0xFFFF0000u);
    // The devices share one context: a second one, kept for its own back buffer.
    PresentParameters pp;
    pp.backBufferWidth = pp.backBufferHeight = 2 * kSize;
    pp.backBufferFormat = FMT_A8R8G8B8;
    pp.windowed = true;
    Device* other = nullptr;
    ASSERT_EQ(factory_->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp, &other), D3D_OK);
    other->Release();
    DrawQuad(0, kSize - 1, kSize, kSize, 0xFF00FF00u);
    ASSERT_EQ(device_->Present(), D3D_OK);
    std::vector<std::uint32_t> expected(kSize * kSize, 0xFF0000FFu);
    for (unsigned x = 0; x < kSize; ++x) {
        expected[x] = 0xFFFF0000u;
        expected[(kSize - 1) * kSize + x] = 0xFF00FF00u;
    }
    EXPECT_EQ(ReadWindow(), expected);
}

// What a window holds after a swap is kept by some drivers only: a program
// that goes on using a frame it presented, to draw over it or to read it, has
// that frame from what the swap left and its later frames kept in the
// device's own buffers, which survive Present.
TEST_F(GLWindowFrameTest, AProgramThatUsesAPresentedFrameHasItsLaterFramesKeptInTheDevice)
{
    for (bool reads : {false, true}) {
        SCOPED_TRACE(reads ? "a read" : "a draw");
        CloseDevice();
        OpenDevice(kSize);
        UseDiffuseOnly();
        std::vector<std::uint32_t> first(kSize * kSize, 0xFF0000FFu);
        for (unsigned x = 0; x < 4; ++x) first[x] = 0xFFFF0000u;
        ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF0000FFu, 1.0f, 0), D3D_OK);
        DrawQuad(0, 0, 4, 1, 0xFFFF0000u);
        // Drawn into the window: it holds the frame before Present.
        EXPECT_EQ(ReadWindow(), first);
        ASSERT_EQ(device_->Present(), D3D_OK);
        std::vector<std::uint32_t> next = first;
        if (reads) {
            EXPECT_EQ(ReadBack(), first);
        } else {
            DrawQuad(4, 0, 8, 1, 0xFF00FF00u);
            for (unsigned x = 4; x < kSize; ++x) next[x] = 0xFF00FF00u;
        }
        ASSERT_EQ(device_->Present(), D3D_OK);
        EXPECT_EQ(ReadWindow(), next);
        // Kept in the device until Present copies it to the window.
        ASSERT_EQ(device_->Clear(0, nullptr, kClearAll, 0xFF000000u, 1.0f, 0), D3D_OK);
        EXPECT_EQ(ReadWindow(), next);
        ASSERT_EQ(device_->Present(), D3D_OK);
        EXPECT_EQ(ReadWindow(), std::vector<std::uint32_t>(kSize * kSize, 0xFF000000u));
    }
}

} // namespace
