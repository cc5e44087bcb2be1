// Full screen and windowed presentation on a real X server: the display's
// when there is one, else an Xvfb of the test's own.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include "platform/d9/D9Factory.h"
#include "support/XvfbServer.h"

namespace {

using namespace d9;

class GLFullScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) {
            xvfb_ = std::make_unique<vlxtest::XvfbServer>();
            ASSERT_FALSE(xvfb_->Display().empty()) << "Xvfb did not start";
            setenv("DISPLAY", xvfb_->Display().c_str(), 1);
        }
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no X11 video: " << SDL_GetError();
        SDL_DisplayMode desktop = {};
        SDL_GetDesktopDisplayMode(0, &desktop);
        displayWidth_ = desktop.w;
        displayHeight_ = desktop.h;
        window_ = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240,
                                   SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        factory_ = CreateGLFactory(window_);
        ASSERT_NE(factory_, nullptr);
    }
    void TearDown() override
    {
        if (device_) device_->Release();
        if (factory_) factory_->Release();
        if (window_) SDL_DestroyWindow(window_);
        if (std::getenv("DISPLAY")) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (xvfb_) {
            unsetenv("DISPLAY");
            xvfb_.reset();
        }
    }

    // Lets the window manager's answers to our requests arrive.
    void Settle()
    {
        for (int i = 0; i < 50; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
    }

    // Clears the back buffer, presents, and reads a window pixel near the bottom-left corner (R, G, B).
    // Read back after a window resize, llvmpipe's window buffer keeps its old
    // size for this context, so the pixel is taken where both sizes cover.
    void PresentColour(D3DCOLOR colour, unsigned char rgb[3])
    {
        // The driver takes a new window size at a swap: the second frame fills it.
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_EQ(device_->Clear(0, nullptr, CLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
            ASSERT_EQ(device_->Present(), D3D_OK);
        }
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // The software rasteriser keeps the presented image in the back buffer after the swap.
        glReadBuffer(GL_BACK);
        unsigned char pixel[4] = {};
        glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        rgb[0] = pixel[0];
        rgb[1] = pixel[1];
        rgb[2] = pixel[2];
    }

    PresentParameters Parameters(unsigned width, unsigned height, bool windowed)
    {
        PresentParameters pp;
        pp.backBufferWidth = width;
        pp.backBufferHeight = height;
        pp.backBufferFormat = FMT_A8R8G8B8;
        pp.windowed = windowed;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = FMT_D24S8;
        pp.deviceWindow = window_;
        return pp;
    }

    std::unique_ptr<vlxtest::XvfbServer> xvfb_;
    SDL_Window* window_ = nullptr;
    Factory* factory_ = nullptr;
    Device* device_ = nullptr;
    int displayWidth_ = 0, displayHeight_ = 0;
};

TEST_F(GLFullScreenTest, FullScreenCoversTheDisplayAndWindowedComesBack)
{
    PresentParameters pp = Parameters(800, 600, false);
    ASSERT_EQ(factory_->CreateDevice(0, DEVTYPE_HAL, window_, CREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
    Settle();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const bool switched = w == 800 && h == 600;
    // Either the display took the back buffer's mode, or the window covers the display as it is.
    EXPECT_TRUE(switched || (w == displayWidth_ && h == displayHeight_)) << w << "x" << h;
    // Made full screen by the window manager, or placed over the display where there is none.
    int x = -1, y = -1;
    SDL_GetWindowPosition(window_, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    unsigned char rgb[3];
    PresentColour(0xFF20C040u, rgb);
    EXPECT_EQ(rgb[0], 0x20);
    EXPECT_EQ(rgb[1], 0xC0);
    EXPECT_EQ(rgb[2], 0x40);

    pp = Parameters(320, 240, true);
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    Settle();
    EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    PresentColour(0xFF4080FFu, rgb);
    EXPECT_EQ(rgb[0], 0x40);
    EXPECT_EQ(rgb[1], 0x80);
    EXPECT_EQ(rgb[2], 0xFF);
}

} // namespace
