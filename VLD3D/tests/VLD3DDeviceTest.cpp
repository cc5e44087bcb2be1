// The device module on the OpenGL backend, headless: creation through the
// module object, the frame, 2D drawing and the screen capture.
#include <SDL.h>
#include <gtest/gtest.h>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include "support/FakeCore.h"
#include "VLD3D.h"
#include "VLD3DInterface.h"
#include "TextureResourceStub.h"
#include "core/VLThreadFactory.h"
#include "resources/VLImageUtils.h"
#include "vlx/IVLTexture.h"
#include "vlx/IVLTextureLimits.h"
#include "support/TempDir.h"

namespace {

using namespace vlx;

// Runs the real module on SDL's offscreen driver. Init(0) makes the device that VLD3D::Instance
// returns, and Init(2) opens the GL context. The test is skipped when no context can be made.
// TearDown undoes both with Release(3).
class VLD3DDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables are set before the module starts, so SDL picks the offscreen driver and
        // anything stored under the config home lands in this test's temporary directory.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        // The image utilities must be in the core before Init; the viewport capture test depends
        // on their nearest-neighbour enlargement.
        core_.Add(&imageUtils_);
        module_ = new VLD3DInterface(&core_, nullptr);
        ASSERT_EQ(module_->Init(0), 0);
        device_ = VLD3D::Instance();
        ASSERT_NE(device_, nullptr);
        // Windowed must be chosen between the two Init steps: the device exists after Init(0), and
        // Init(2) opens the screen with these settings.
        device_->GetSettings().fullscreen = false;
        if (module_->Init(2) != 0) GTEST_SKIP() << "no GL 3.3 context can be made here";
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    }
    void TearDown() override
    {
        module_->Release(3);
        delete module_;
    }

    std::vector<u32> Capture()
    {
        // One u32 per pixel of the current mode; pixel (x, y) is at index y * width + x, as the
        // tests below read it.
        const VLScreenMode* mode = device_->GetScreenMode();
        std::vector<u32> pixels(std::size_t(mode->width) * mode->height);
        EXPECT_EQ(device_->CaptureScreen(pixels.data(), false), 0);
        return pixels;
    }

    vlxtest::FakeCore core_;
    VLImageUtils imageUtils_;
    vlxtest::TempDir config_;
    VLD3DInterface* module_ = nullptr;
    VLD3D* device_ = nullptr;
};

// The module answers the three device faces, but the device's own QueryInterface answers none of
// them.
TEST_F(VLD3DDeviceTest, ModuleAnswersTheThreeFacesOfOneDevice)
{
    void* out = nullptr;
    const u64 ids[3] = {IVLGraphicDevice::IID, IVLGraphicDevice2D::IID, IVLGraphicDevice3D::IID};
    for (u64 id : ids) {
        EXPECT_EQ(module_->QueryInterface(&id, &out), 0);
        EXPECT_NE(out, nullptr);
    }
    const u64 other = 0x1234;
    // An unknown id gives 2 and clears the out pointer that earlier calls filled.
    EXPECT_EQ(module_->QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(device_->QueryInterface(&ids[0], &out), 2);
    EXPECT_EQ(QueryMaxTextureSide(module_), device_->GetMaxTextureSide());
}

TEST_F(VLD3DDeviceTest, MakesTexturesOfTheAnnouncedSideAndRefusesOnePixelMore)
{
    const int side = QueryMaxTextureSide(module_);
    ASSERT_GT(side, 0);
    struct Case {
        int width, height;
        bool made;
    };
    // The largest side must work in both directions, and one pixel more must be refused in either.
    const Case cases[] = {{side, side, true}, {side + 1, 16, false}, {16, side + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        VLTextureDesc desc{};
        desc.width = c.width;
        desc.height = c.height;
        IVLTexture* texture = nullptr;
        // 0 means made and 1 refused, and a refusal leaves the pointer null.
        EXPECT_EQ(device_->CreateTexture(&desc, &texture), c.made ? 0 : 1);
        EXPECT_EQ(texture != nullptr, c.made);
        if (texture) texture->Release();
    }
}

TEST_F(VLD3DDeviceTest, CreatesTheDefaultModeAndReportsItsCapabilities)
{
    const VLScreenMode* mode = device_->GetScreenMode();
    EXPECT_EQ(mode->width, 800);
    EXPECT_EQ(mode->height, 600);
    EXPECT_EQ(mode->bufferWidth, 800);
    EXPECT_EQ(mode->fullscreen, 0);
    EXPECT_TRUE(device_->GetCapabilities() & VL_CAPS_ALWAYS);
    EXPECT_EQ(device_->GetClearFlags(), 7);
    std::string description;
    device_->GetAdapterDescription(&description);
    EXPECT_NE(description.find(" (Vendor: 6)"), std::string::npos);
    EXPECT_EQ(core_.StartupErrors(), 0u);
}

TEST_F(VLD3DDeviceTest, FrameClearsToBlackAndDrawsRectanglesWhereAsked)
{
    ASSERT_EQ(device_->BeginScene(0), 0);
    // Rectangles are {left, top, right, bottom} with right and bottom excluded: this one covers x
    // 10..109 and y 20..69. The four reads below probe its corners and just outside them.
    const int rect[4] = {10, 20, 110, 70};
    device_->DrawRect2D(&rect, 0xFFFF8000u, nullptr);
    const int half[4] = {200, 100, 300, 200};
    device_->DrawRect2D(&half, 0x80FFFFFFu, nullptr);
    EXPECT_EQ(device_->EndScene(), 0);
    const std::vector<u32> p = Capture();
    EXPECT_EQ(p[0] & 0xFFFFFFu, 0u);
    EXPECT_EQ(p[20 * 800 + 10], 0xFFFF8000u);
    EXPECT_EQ(p[69 * 800 + 109], 0xFFFF8000u);
    EXPECT_EQ(p[70 * 800 + 109] & 0xFFFFFFu, 0u);
    EXPECT_EQ(p[19 * 800 + 10] & 0xFFFFFFu, 0u);
    // Alpha 128 over black blends to about half grey.
    const u32 blended = p[150 * 800 + 250] & 0xFF;
    // Pixel (250, 150) lies in {200, 100, 300, 200}; its low byte comes from white at alpha 0x80
    // over black.
    EXPECT_NEAR(double(blended), 128.0, 1.0);
    EXPECT_EQ(device_->Present(), 0);
}

// Rectangles and texture regions a module gives at the ends of the int range
// are measured held at those ends: a rectangle from left of the screen to the
// int end covers the screen, and a source at the int end draws nothing wild.
TEST_F(VLD3DDeviceTest, TwoDimensionalRectanglesAtTheIntEndsHoldThere)
{
    VLTextureDesc desc;
    desc.width = desc.height = 8;
    IVLTexture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(&desc, &texture), 0);
    vlxtest::TextureResourceStub resource(texture);
    const VLRect region = {4, 4, 4, 4};
    resource.region = &region;
    ASSERT_EQ(device_->BeginScene(0), 0);
    // From x -100 to INT_MAX it must cover every column of rows 0..99; the next rectangle covers
    // columns 0..9 down to row 599.
    const int wide[4] = {-100, 0, INT_MAX, 100};
    device_->DrawRect2D(&wide, 0xFFFF0000u, nullptr);
    const int tall[4] = {0, -100, 10, INT_MAX};
    device_->DrawRect2D(&tall, 0xFF00FF00u, nullptr);
    device_->SetTexture(0, &resource);
    VLDraw2DParams p;
    p.destinations.push_back(VLPoint2D{500, 500});
    p.sources.push_back(VLRect2D{INT_MAX - 8, INT_MIN, INT_MAX, INT_MIN + 8});
    p.colour = 0xFFFFFFFFu;
    device_->Draw2D(&p);
    device_->SetTexture(0, nullptr);
    EXPECT_EQ(device_->EndScene(), 0);
    const std::vector<u32> pixels = Capture();
    EXPECT_EQ(pixels[50 * 800 + 400], 0xFFFF0000u);
    EXPECT_EQ(pixels[599 * 800 + 5], 0xFF00FF00u);
    // Pixel (400, 150) is outside both rectangles, so the extreme source must have drawn nothing
    // across it.
    EXPECT_EQ(pixels[150 * 800 + 400] & 0xFFFFFFu, 0u);
    texture->Release();
}

// The viewport is enlarged by the image utilities' nearest neighbour: every
// pixel of it becomes a block of whole pixels, and no edge is blended.
TEST_F(VLD3DDeviceTest, CaptureStretchesASmallerViewportToTheWholeScreen)
{
    // The whole screen is painted blue and its left 201 columns red, then a 400-by-300 viewport is
    // captured.
    ASSERT_EQ(device_->BeginScene(0), 0);
    const int all[4] = {0, 0, 800, 600};
    device_->DrawRect2D(&all, 0xFF0000FFu, nullptr);
    const int left[4] = {0, 0, 201, 600};
    device_->DrawRect2D(&left, 0xFFFF0000u, nullptr);
    device_->EndScene();
    const VLRect4 viewport = {0, 0, 400, 300};
    device_->SetViewport(&viewport);
    const std::vector<u32> p = Capture();
    for (int x = 0; x < 800; ++x) {
        SCOPED_TRACE(x);
        // Each viewport column becomes two screen columns. Columns 0..200 are red, so screen
        // columns 0..401 are red and blue starts at 402; a blended edge would put a mixed colour
        // there.
        EXPECT_EQ(p[300 * 800 + x], x < 402 ? 0xFFFF0000u : 0xFF0000FFu);
    }
    EXPECT_EQ(p[599 * 800 + 799], 0xFF0000FFu);
    // A viewport reaching past the screen is read within the screen only.
    const VLRect4 beyond = {-100, -50, 1600, 1200};
    device_->SetViewport(&beyond);
    const std::vector<u32> q = Capture();
    // Clipped to the screen, the viewport is the whole screen again.
    EXPECT_EQ(q[0], 0xFFFF0000u);
    EXPECT_EQ(q[599 * 800 + 799], 0xFF0000FFu);
}

// A target one pixel wide and high still maps 2D positions to finite points:
// a rectangle over it covers its pixel.
TEST_F(VLD3DDeviceTest, TwoDimensionalDrawingFillsATargetOfOnePixel)
{
    VLTextureDesc desc;
    desc.width = desc.height = 1;
    desc.renderTarget = 1;
    IVLTexture* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(&desc, &target), 0);
    ASSERT_EQ(device_->BeginScene(0), 0);
    device_->SetRenderTarget(target);
    const int over[4] = {-1, -1, 2, 2};
    device_->DrawRect2D(&over, 0xFFFF0000u, nullptr);
    device_->SetRenderTarget(nullptr);
    device_->EndScene();
    void* bits = nullptr;
    int pitch = 0;
    // The 1-pixel target is read back by locking it and copying its first four bytes.
    ASSERT_EQ(target->Lock(nullptr, &bits, &pitch), 0);
    u32 pixel = 0;
    std::memcpy(&pixel, bits, 4);
    target->Unlock();
    target->Release();
    EXPECT_EQ(pixel, 0xFFFF0000u);
}

TEST_F(VLD3DDeviceTest, TexturesAreRefusedAboveTheLimit)
{
    VLTextureDesc desc;
    desc.width = 2049;
    desc.height = 16;
    // The pointer starts non-null so that the refusal is seen to clear it.
    IVLTexture* texture = reinterpret_cast<IVLTexture*>(this);
    EXPECT_EQ(device_->CreateTexture(&desc, &texture), 1);
    EXPECT_EQ(texture, nullptr);
    desc.width = 256;
    desc.height = 256;
    desc.format = VL_TEXTURE_DXT1;
    ASSERT_EQ(device_->CreateTexture(&desc, &texture), 0);
    // DXT1 is counted at half a byte per pixel: 256 * 256 / 2 = 32768.
    EXPECT_EQ(texture->GetMemorySize(), 32768u);
    texture->Release();
    desc.format = VL_TEXTURE_ARGB;
    desc.width = 200;
    desc.height = 128;
    desc.mipmaps = 1;
    ASSERT_EQ(device_->CreateTexture(&desc, &texture), 0);
    // A mipmapped texture counts half again its top level: 200 * 128 * 4 = 102400, times 3/2 =
    // 153600.
    EXPECT_EQ(texture->GetMemorySize(), 200u * 128 * 4 * 3 / 2);
    texture->Release();
}

TEST_F(VLD3DDeviceTest, ChangingTheScreenModeResetsAtTheNewSize)
{
    VLScreenMode mode;
    mode.width = 640;
    mode.height = 480;
    // Mode width, buffer width and the back buffer all follow the reset, and the capture then
    // covers 640 * 480 pixels.
    EXPECT_EQ(device_->SetScreenMode(&mode), 0);
    EXPECT_EQ(device_->GetScreenMode()->width, 640);
    EXPECT_EQ(device_->GetScreenMode()->bufferWidth, 640);
    EXPECT_EQ(device_->PresentParameters().backBufferWidth, 640u);
    ASSERT_EQ(device_->BeginScene(0), 0);
    device_->EndScene();
    EXPECT_EQ(Capture().size(), 640u * 480u);
}


// A decoding thread fills a static (staged) and a dynamic texture while this
// thread draws them: the device lock serialises the two, and the last fill is
// what the next frame shows.
TEST_F(VLD3DDeviceTest, TexturesFilledOnAnotherThreadUnderTheDeviceLock)
{
    // The device has a lock only if the thread factory is known when the device is made, so the GL
    // device is made again after the factory is added.
    VLThreadFactory threads;
    core_.Add(&threads);
    module_->Release(2);
    ASSERT_EQ(module_->Init(2), 0);
    ASSERT_NE(device_->DeviceLock(), nullptr);
    IVLTexture* textures[2] = {};
    for (int i = 0; i < 2; ++i) {
        VLTextureDesc desc;
        desc.width = 8;
        desc.height = 8;
        // Texture 0 is static and staged through a copy on each lock, while texture 1 is dynamic
        // and locked in place.
        desc.dynamic = u8(i);
        ASSERT_EQ(device_->CreateTexture(&desc, &textures[i]), 0);
    }
    constexpr int kRounds = 20;
    // Round 20 puts 240 in the red byte and texture 1 puts 200 in green, so the final reads tell
    // the last round apart from every earlier one.
    auto colour = [](int round, int i) { return 0xFF000000u | u32(round * 12) << 16 | u32(i * 200) << 8 | 0x40u; };
    std::atomic<bool> done{false};
    std::thread filler([&] {
        for (int round = 1; round <= kRounds; ++round)
            for (int i = 0; i < 2; ++i) {
                void* bits = nullptr;
                int pitch = 0;
                ASSERT_EQ(textures[i]->Lock(nullptr, &bits, &pitch), 0);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const u32 c = colour(round, i);
                        std::memcpy(static_cast<char*>(bits) + y * pitch + x * 4, &c, 4);
                    }
                ASSERT_EQ(textures[i]->Unlock(), 0);
            }
        done = true;
    });
    vlxtest::TextureResourceStub resources[2] = {vlxtest::TextureResourceStub(textures[0]),
                                                 vlxtest::TextureResourceStub(textures[1])};
    auto frame = [&] {
        ASSERT_EQ(device_->BeginScene(0), 0);
        for (int i = 0; i < 2; ++i) {
            device_->SetTexture(0, &resources[i]);
            VLDraw2DParams p;
            p.destinations.push_back(VLPoint2D{i * 16, 0});
            p.colour = 0xFFFFFFFFu;
            device_->Draw2D(&p);
        }
        device_->SetTexture(0, nullptr);
        device_->EndScene();
    };
    while (!done) frame();
    filler.join();
    frame();
    const std::vector<u32> p = Capture();
    // (3, 3) lies in texture 0's quad at (0, 0), and (23, 7) in texture 1's quad at x 16.
    EXPECT_EQ(p[3 * 800 + 3], colour(kRounds, 0));
    EXPECT_EQ(p[7 * 800 + 16 + 7], colour(kRounds, 1));
    for (IVLTexture* t : textures) t->Release();
    // Releases the GL device made for this test before TearDown's Release(3).
    module_->Release(2);
}

} // namespace
