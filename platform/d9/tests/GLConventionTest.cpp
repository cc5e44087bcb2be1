// The gate tests of the Direct3D conventions on the OpenGL backend: every
// image is read back through the device, top row first, bytes B, G, R, A.
#include <SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "platform/d9/D9Factory.h"

namespace {

using namespace d9;

// Side of the square back buffer; every check indexes the read-back pixels as p[y * kSize + x],
// and DrawQuad maps pixel coordinates against it.
constexpr unsigned kSize = 8;

// The field layout must match the declaration built in SetUp: position at byte 0, colour at 12,
// texture coordinates at 16, so sizeof is 24 and is passed as the stride.
struct Vertex2D {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

class GLConventionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The driver must be chosen before the factory starts SDL; the assertion after the skip
        // confirms it was honoured.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        factory_ = CreateGLFactory(nullptr);
        // A skip from SetUp still runs TearDown, which is why TearDown checks each pointer for
        // null.
        if (!factory_) GTEST_SKIP() << "no GL 3.3 context can be made here";
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
        PresentParameters pp;
        pp.backBufferWidth = kSize;
        pp.backBufferHeight = kSize;
        pp.backBufferFormat = FMT_A8R8G8B8;
        pp.windowed = true;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = FMT_D24S8;
        ASSERT_EQ(factory_->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
                  D3D_OK);
        // Offsets 0, 12 and 16 and the types mirror Vertex2D field by field.
        const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                          {0, 12, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                          {0, 16, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
                                          DECL_END};
        ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl_), D3D_OK);
        device_->SetVertexDeclaration(decl_);
        // Lighting off keeps the vertex colour as the diffuse input, and no depth test means quads
        // at z 0 are never rejected against the depth buffer.
        device_->SetRenderState(RS_LIGHTING, 0);
        device_->SetRenderState(RS_ZENABLE, 0);
    }
    void TearDown() override
    {
        if (decl_) decl_->Release();
        if (device_) device_->Release();
        if (factory_) factory_->Release();
    }

    // The back buffer as 32-bit words 0xAARRGGBB, top row first.
    std::vector<std::uint32_t> ReadBack()
    {
        Surface* back = nullptr;
        Surface* copy = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(&back), D3D_OK);
        // The back buffer is copied into a system-memory surface of the same size and format, and
        // only that copy is locked and read.
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(kSize, kSize, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy), D3D_OK);
        EXPECT_EQ(device_->GetRenderTargetData(back, copy), D3D_OK);
        LockedRect locked;
        copy->LockRect(&locked, nullptr, LOCK_READONLY);
        std::vector<std::uint32_t> pixels(kSize * kSize);
        // Rows are copied one at a time because the locked pitch may be wider than kSize * 4
        // bytes.
        for (unsigned y = 0; y < kSize; ++y)
            std::memcpy(&pixels[y * kSize], static_cast<char*>(locked.bits) + y * unsigned(locked.pitch), kSize * 4);
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return pixels;
    }

    // A quad in the 2D device's mapping: pixel (x, y) to clip space, texel-centre coordinates.
    void DrawQuad(float left, float top, float right, float bottom, std::uint32_t colour, float tw, float th,
                  bool clockwise = true)
    {
        // cx maps pixel 0 to -1, 4 to 0 and 8 to +1; cy also flips y, so pixel row 0 lands at clip
        // +1, the top.
        auto cx = [](float x) { return (x - kSize / 2.0f) / (kSize / 2.0f); };
        auto cy = [](float y) { return (kSize / 2.0f - y) / (kSize / 2.0f); };
        // With pixel centres on whole screen coordinates, as Direct3D 9 places them, pixel x
        // samples u = (x + 0.5) / tw, the centre of texel x; for tw 8, pixel 0 gets 0.0625 and
        // pixel 7 gets 0.9375.
        const float u0 = 0.5f / tw, u1 = (right - left + 0.5f) / tw, v0 = 0.5f / th, v1 = (bottom - top + 0.5f) / th;
        Vertex2D v[4] = {{cx(left), cy(top), 0, colour, u0, v0},
                         {cx(right), cy(top), 0, colour, u1, v0},
                         {cx(right), cy(bottom), 0, colour, u1, v1},
                         {cx(left), cy(bottom), 0, colour, u0, v1}};
        // Clockwise on screen: top-left, top-right, bottom-right.
        const std::uint16_t cw[6] = {0, 1, 2, 0, 2, 3};
        // Swapping the second and third vertex of each triangle reverses the winding while
        // covering the same pixels.
        const std::uint16_t ccw[6] = {0, 2, 1, 0, 3, 2};
        // Minimum index 0, four vertices, two triangles, 16-bit indices read straight from the
        // arrays here.
        ASSERT_EQ(device_->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 4, 2, clockwise ? cw : ccw, FMT_INDEX16, v,
                                                  sizeof(Vertex2D)),
                  D3D_OK);
    }

    Factory* factory_ = nullptr;
    Device* device_ = nullptr;
    VertexDeclaration* decl_ = nullptr;
};

// Clears must stay inside the viewport: a full red clear, then blue over a viewport of the top two
// rows, then green over the 2 x 2 bottom-right corner.
TEST_F(GLConventionTest, ClearIsBoundedByTheViewportAndCaptureIsTopRowFirst)
{
    device_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    Viewport top;
    top.width = kSize;
    top.height = 2;
    ASSERT_EQ(device_->SetViewport(&top), D3D_OK);
    device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    Viewport corner;
    corner.x = 6;
    corner.y = 6;
    corner.width = 2;
    corner.height = 2;
    ASSERT_EQ(device_->SetViewport(&corner), D3D_OK);
    device_->Clear(0, nullptr, CLEAR_TARGET, 0x8000FF00u, 1.0f, 0);
    const std::vector<std::uint32_t> p = ReadBack();
    // Blue in row 0 shows both that viewport y 0 is the top and that ReadBack returns the top row
    // first.
    EXPECT_EQ(p[0], 0xFF0000FFu);                    // top rows: blue
    EXPECT_EQ(p[1 * kSize + 7], 0xFF0000FFu);
    EXPECT_EQ(p[2 * kSize + 0], 0xFFFF0000u);        // the rest: red
    EXPECT_EQ(p[5 * kSize + 7], 0xFFFF0000u);
    // The 0x80 alpha of the clear colour survives, so clears write alpha unchanged into the
    // A8R8G8B8 back buffer.
    EXPECT_EQ(p[6 * kSize + 6], 0x8000FF00u);        // bottom-right corner: green, alpha kept
    // Column 5 lies just left of the corner viewport (columns 6 and 7), so it keeps the red.
    EXPECT_EQ(p[7 * kSize + 5], 0xFFFF0000u);
}

TEST_F(GLConventionTest, TexturedBlitReproducesTheTexturePixelForPixel)
{
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_DEFAULT, &texture), D3D_OK);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::vector<std::uint32_t> expected(kSize * kSize);
    for (unsigned y = 0; y < kSize; ++y)
        for (unsigned x = 0; x < kSize; ++x) {
            // Each channel varies differently (red by x * 31, green by y * 29, blue by a mix of
            // both), so a flip, a transposition or a swapped channel changes some pixel.
            expected[y * kSize + x] = 0xFF000000u | (x * 31u) << 16 | (y * 29u) << 8 | ((x * 7u + y * 13u) & 0xFF);
            std::memcpy(static_cast<char*>(locked.bits) + y * unsigned(locked.pitch) + x * 4, &expected[y * kSize + x], 4);
        }
    texture->UnlockRect(0);
    device_->SetTexture(0, texture);
    // Linear filtering is chosen so that any sample off a texel centre blends neighbours and
    // breaks the exact comparison; clamping stops edge pixels from pulling in the opposite edge.
    device_->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    device_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    device_->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
    device_->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
    device_->SetRenderState(RS_CULLMODE, CULL_NONE);
    device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawQuad(0, 0, kSize, kSize, 0xFFFFFFFFu, kSize, kSize);
    EXPECT_EQ(ReadBack(), expected);
    texture->Release();
}

TEST_F(GLConventionTest, CullModesFollowTheWindingOnScreen)
{
    struct Case {
        DWORD cull;
        bool clockwise;
        bool drawn;
    };
    // In Direct3D terms, CULL_CCW removes triangles wound counter-clockwise on screen and CULL_CW
    // removes clockwise ones; CULL_NONE keeps both.
    const Case cases[] = {{CULL_NONE, true, true},  {CULL_NONE, false, true}, {CULL_CCW, true, true},
                          {CULL_CCW, false, false}, {CULL_CW, true, false},   {CULL_CW, false, true}};
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device_->SetRenderState(RS_CULLMODE, c.cull);
        DrawQuad(0, 0, kSize, kSize, 0xFFFFFFFFu, 1, 1, c.clockwise);
        // Pixel (3, 3) is inside the quad: white if a triangle covering it was drawn, the black
        // clear if it was culled.
        EXPECT_EQ(ReadBack()[3 * kSize + 3], c.drawn ? 0xFFFFFFFFu : 0xFF000000u)
            << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise");
    }
}

// The texture is cleared green with its top two rows red, then drawn onto the back buffer; red at
// the top and green at the bottom show that rendering into a texture and sampling it do not flip
// it vertically.
TEST_F(GLConventionTest, RenderToTextureSamplesUpright)
{
    Texture* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), D3D_OK);
    Surface* level = nullptr;
    Surface* back = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    device_->GetBackBuffer(&back);
    device_->SetRenderTarget(0, level);
    device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    Viewport top;
    top.width = kSize;
    top.height = 2;
    device_->SetViewport(&top);
    device_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    // The full quad reaching row 7 relies on this call restoring a full viewport after the two-row
    // one, as Direct3D 9's SetRenderTarget does.
    device_->SetRenderTarget(0, back);
    device_->SetTexture(0, target);
    device_->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
    device_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    device_->SetRenderState(RS_CULLMODE, CULL_NONE);
    DrawQuad(0, 0, kSize, kSize, 0xFFFFFFFFu, kSize, kSize);
    const std::vector<std::uint32_t> p = ReadBack();
    EXPECT_EQ(p[0], 0xFFFF0000u);
    EXPECT_EQ(p[7 * kSize], 0xFF00FF00u);
    level->Release();
    back->Release();
    target->Release();
}

// With reference 127 and GREATER, alpha 127 must be discarded and 128 must pass, so the test is
// done on 8-bit values rather than on rounded fractions.
TEST_F(GLConventionTest, AlphaTestComparesEightBitValues)
{
    device_->SetRenderState(RS_CULLMODE, CULL_NONE);
    device_->SetRenderState(RS_ALPHATESTENABLE, 1);
    device_->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    device_->SetRenderState(RS_ALPHAREF, 127);
    // Selecting argument 2 at stage 0, left at its default, passes the vertex colour through, so
    // the quad's alpha decides the test.
    device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2);
    device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
    for (std::uint32_t alpha : {127u, 128u}) {
        device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawQuad(0, 0, kSize, kSize, (alpha << 24) | 0xFFFFFFu, 1, 1);
        // Alpha is masked off because a passing quad writes alpha 128 while the clear leaves 255;
        // only the colour bits tell drawn from discarded.
        EXPECT_EQ(ReadBack()[0] & 0xFFFFFFu, alpha > 127 ? 0xFFFFFFu : 0u) << "alpha " << alpha;
    }
}

} // namespace
