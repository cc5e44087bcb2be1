// What Present puts in a window of the offscreen video driver: the back buffer
// upright and pixel for pixel when the window has its size, and stretched
// with linear filtering when it has another.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "platform/d9/D9Factory.h"

namespace {

using namespace d9;

class GLPresentTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (device_) device_->Release();
        if (factory_) factory_->Release();
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A window of the given size and a device whose back buffer has another (or the same) size.
    void Open(int windowWidth, int windowHeight, unsigned width, unsigned height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        videoStarted_ = true;
        window_ = SDL_CreateWindow("Velmora", 0, 0, windowWidth, windowHeight, SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        factory_ = CreateGLFactory(window_);
        if (!factory_) GTEST_SKIP() << "no GL 3.3 context can be made here";
        PresentParameters pp;
        pp.backBufferWidth = width;
        pp.backBufferHeight = height;
        pp.backBufferFormat = FMT_A8R8G8B8;
        pp.windowed = true;
        pp.deviceWindow = window_;
        ASSERT_EQ(factory_->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
                  D3D_OK);
    }

    // Fills one back-buffer pixel through a clear bounded by a one-pixel viewport.
    void Fill(unsigned x, unsigned y, D3DCOLOR colour)
    {
        Viewport viewport;
        viewport.x = x;
        viewport.y = y;
        viewport.width = viewport.height = 1;
        ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, CLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    }

    // The window's pixels as 0x00RRGGBB, top row first.
    std::vector<std::uint32_t> ReadWindow(int width, int height)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        std::vector<unsigned char> rgba(std::size_t(width) * std::size_t(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        std::vector<std::uint32_t> pixels;
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
                pixels.push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
            }
        return pixels;
    }

    SDL_Window* window_ = nullptr;
    Factory* factory_ = nullptr;
    Device* device_ = nullptr;
    bool videoStarted_ = false;
};

TEST_F(GLPresentTest, AWindowOfTheBackBufferSizeShowsEveryPixelUpright)
{
    constexpr unsigned kWidth = 6, kHeight = 4;
    Open(kWidth, kHeight, kWidth, kHeight);
    if (!device_) return;
    std::vector<std::uint32_t> expected;
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            const std::uint32_t rgb = (x * 40 + 10) << 16 | (y * 60 + 20) << 8 | (x * 7 + y * 31);
            Fill(x, y, 0xFF000000u | rgb);
            expected.push_back(rgb);
        }
    ASSERT_EQ(device_->Present(), D3D_OK);
    EXPECT_EQ(ReadWindow(kWidth, kHeight), expected);
}

TEST_F(GLPresentTest, AWindowOfAnotherSizeIsStretchedWithLinearFiltering)
{
    // Black and white side by side, shown twice as wide: the window's inner
    // columns fall between the two pixels' centres and get a mix of both.
    Open(4, 2, 2, 1);
    if (!device_) return;
    Fill(0, 0, 0xFF000000u);
    Fill(1, 0, 0xFFFFFFFFu);
    ASSERT_EQ(device_->Present(), D3D_OK);
    const std::vector<std::uint32_t> window = ReadWindow(4, 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(window[std::size_t(row) * 4 + 0], 0x000000u);
        EXPECT_EQ(window[std::size_t(row) * 4 + 3], 0xFFFFFFu);
        for (int column : {1, 2}) {
            const std::uint32_t grey = window[std::size_t(row) * 4 + std::size_t(column)] & 0xFF;
            EXPECT_GT(grey, 0x20u) << "column " << column;
            EXPECT_LT(grey, 0xE0u) << "column " << column;
        }
    }
}

} // namespace
