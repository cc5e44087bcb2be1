#pragma once
// A small device on the OpenGL backend for exact-pixel tests: an offscreen
// context (asserted), a square back buffer with depth and stencil, and helpers
// that draw screen-space quads and read the back buffer back as 0xAARRGGBB
// words, top row first. With inWindow, the device draws for a window of the
// back buffer's size, made as the host makes its window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "platform/d9/D9Factory.h"
#include "platform/d9/gl/GLDevice.h"
#include "platform/os/OsWindow.h"

namespace vlxtest {

struct GLVertex2D {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

class GLDeviceFixture : public ::testing::Test {
protected:
    explicit GLDeviceFixture(unsigned size = 8, bool inWindow = false) : size_(size), inWindow_(inWindow) {}

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (inWindow_) {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            videoStarted_ = true;
            window_ = vlos::OsWindow::Create(vlos::OS_WS_POPUP, "", int(size_), int(size_));
            ASSERT_NE(window_, nullptr) << SDL_GetError();
        }
        factory_ = d9::CreateGLFactory(window_ ? window_->NativeHandle() : nullptr);
        if (!factory_) GTEST_SKIP() << "no GL 3.3 context can be made here";
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
        OpenDevice(size_);
    }
    void TearDown() override
    {
        CloseDevice();
        if (factory_) factory_->Release();
        factory_ = nullptr;
        delete window_;
        window_ = nullptr;
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }

    // A device of the factory with a square back buffer of the given side, the
    // quads' vertex declaration set, and lighting, depth test and culling off.
    void OpenDevice(unsigned side)
    {
        side_ = side;
        d9::PresentParameters pp;
        pp.backBufferWidth = side;
        pp.backBufferHeight = side;
        pp.backBufferFormat = d9::FMT_A8R8G8B8;
        pp.windowed = true;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = d9::FMT_D24S8;
        ASSERT_EQ(factory_->CreateDevice(0, d9::DEVTYPE_HAL, nullptr, d9::CREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                         &device_),
                  d9::D3D_OK);
        const d9::VertexElement elements[] = {{0, 0, d9::DECLTYPE_FLOAT3, 0, d9::DECLUSAGE_POSITION, 0},
                                              {0, 12, d9::DECLTYPE_D3DCOLOR, 0, d9::DECLUSAGE_COLOR, 0},
                                              {0, 16, d9::DECLTYPE_FLOAT2, 0, d9::DECLUSAGE_TEXCOORD, 0},
                                              d9::DECL_END};
        ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl_), d9::D3D_OK);
        device_->SetVertexDeclaration(decl_);
        device_->SetRenderState(d9::RS_LIGHTING, 0);
        device_->SetRenderState(d9::RS_ZENABLE, 0);
        device_->SetRenderState(d9::RS_CULLMODE, d9::CULL_NONE);
    }
    void CloseDevice()
    {
        if (decl_) decl_->Release();
        decl_ = nullptr;
        if (device_) device_->Release();
        device_ = nullptr;
    }

    // What the window's framebuffer holds, as 0xAARRGGBB words, top row first.
    std::vector<std::uint32_t> ReadWindow()
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        std::vector<unsigned char> bgra(std::size_t(size_) * size_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GLsizei(size_), GLsizei(size_), GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        std::vector<std::uint32_t> pixels;
        for (unsigned y = size_; y-- > 0;)
            for (unsigned x = 0; x < size_; ++x) {
                std::uint32_t word = 0;
                std::memcpy(&word, &bgra[(std::size_t(y) * size_ + x) * 4], 4);
                pixels.push_back(word);
            }
        return pixels;
    }

    // The back buffer as 32-bit words 0xAARRGGBB, top row first.
    std::vector<std::uint32_t> ReadBack()
    {
        d9::Surface* back = nullptr;
        d9::Surface* copy = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(&back), d9::D3D_OK);
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(side_, side_, d9::FMT_A8R8G8B8, d9::POOL_SYSTEMMEM, &copy),
                  d9::D3D_OK);
        EXPECT_EQ(device_->GetRenderTargetData(back, copy), d9::D3D_OK);
        d9::LockedRect locked;
        copy->LockRect(&locked, nullptr, d9::LOCK_READONLY);
        std::vector<std::uint32_t> pixels(std::size_t(side_) * side_);
        for (unsigned y = 0; y < side_; ++y)
            std::memcpy(&pixels[y * side_], static_cast<char*>(locked.bits) + y * unsigned(locked.pitch), side_ * 4);
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return pixels;
    }

    // The stencil values of the automatic depth-stencil surface, top row first.
    std::vector<unsigned char> ReadStencil()
    {
        std::vector<unsigned char> values(std::size_t(size_) * size_);
        EXPECT_TRUE(static_cast<d9::GLDevice*>(device_)->ReadStencil(size_, size_, values.data()));
        return values;
    }

    // A quad over pixels [left, right) x [top, bottom) at depth z, with
    // texel-centre coordinates of a tw x th texture (1:1 mapping), wound
    // clockwise on screen unless counterClockwise.
    void DrawQuad(float left, float top, float right, float bottom, std::uint32_t colour, float tw = 1,
                  float th = 1, float z = 0, bool counterClockwise = false)
    {
        const float half = float(size_) / 2.0f;
        auto cx = [half](float x) { return (x - half) / half; };
        auto cy = [half](float y) { return (half - y) / half; };
        const float u0 = 0.5f / tw, u1 = (right - left + 0.5f) / tw, v0 = 0.5f / th, v1 = (bottom - top + 0.5f) / th;
        const GLVertex2D v[4] = {{cx(left), cy(top), z, colour, u0, v0},
                                 {cx(right), cy(top), z, colour, u1, v0},
                                 {cx(right), cy(bottom), z, colour, u1, v1},
                                 {cx(left), cy(bottom), z, colour, u0, v1}};
        const std::uint16_t clockwise[6] = {0, 1, 2, 0, 2, 3};
        const std::uint16_t anticlockwise[6] = {0, 2, 1, 0, 3, 2};
        const std::uint16_t* indices = counterClockwise ? anticlockwise : clockwise;
        ASSERT_EQ(device_->DrawIndexedPrimitiveUP(d9::PT_TRIANGLELIST, 0, 4, 2, indices, d9::FMT_INDEX16, v,
                                                  sizeof(GLVertex2D)),
                  d9::D3D_OK);
    }
    void DrawFullQuad(std::uint32_t colour, float z = 0)
    {
        DrawQuad(0, 0, float(size_), float(size_), colour, 1, 1, z);
    }

    // Texture stage 0 passes the diffuse colour through untouched.
    void UseDiffuseOnly()
    {
        device_->SetTextureStageState(0, d9::TSS_COLOROP, d9::TOP_SELECTARG2);
        device_->SetTextureStageState(0, d9::TSS_ALPHAOP, d9::TOP_SELECTARG2);
    }

    // The fixture's size: the window's, the first back buffer's, and the span of DrawQuad's pixels.
    const unsigned size_;
    const bool inWindow_;
    // The side of the current device's back buffer.
    unsigned side_ = 0;
    bool videoStarted_ = false;
    vlos::OsWindow* window_ = nullptr;
    d9::Factory* factory_ = nullptr;
    d9::Device* device_ = nullptr;
    d9::VertexDeclaration* decl_ = nullptr;
};

} // namespace vlxtest
