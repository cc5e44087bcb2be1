#pragma once
// The graphic device module on SDL's offscreen OpenGL backend with software
// rendering and a square screen, for tests that draw frames and read them back.
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "VLD3D.h"
#include "VLD3DHost.h"
#include "VLD3DInterface.h"
#include "tests/support/TempDir.h"
#include "vlx/IVLTexture.h"

namespace vlxtest {

class OffscreenGLDevice {
public:
    OffscreenGLDevice() = default;
    OffscreenGLDevice(const OffscreenGLDevice&) = delete;
    OffscreenGLDevice& operator=(const OffscreenGLDevice&) = delete;
    ~OffscreenGLDevice() { Close(); }

    // Starts the module on the core with the host; configure changes the
    // settings before the device starts. False when the test cannot go on:
    // WhyNot() says why when it is to be skipped, otherwise a failure is recorded.
    bool Open(vlx::IVLUnknown* core, std::unique_ptr<vlx::VLD3DHost> host, int size, bool llvmpipeOnly,
              const std::function<void(vlx::VLD3D::Settings&)>& configure = nullptr)
    {
        size_ = size;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Golden images are llvmpipe's: a developer's GPU must not answer here.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        module_ = new vlx::VLD3DInterface(core, nullptr);
        const int created = module_->Init(0);
        EXPECT_EQ(created, 0);
        if (created != 0) return false;
        device_ = vlx::VLD3D::Instance();
        device_->SetHost(std::move(host));
        device_->GetSettings().fullscreen = false;
        if (configure) configure(device_->GetSettings());
        if (module_->Init(2) != 0) {
            whyNot_ = "no GL 3.3 context can be made here";
            return false;
        }
        if (llvmpipeOnly) {
            std::string adapter;
            device_->GetAdapterDescription(&adapter);
            if (adapter.find("llvmpipe") == std::string::npos) {
                whyNot_ = "golden images are made on llvmpipe, not " + adapter;
                return false;
            }
        }
        vlx::VLScreenMode mode;
        mode.width = size;
        mode.height = size;
        const int screen = device_->SetScreenMode(&mode);
        EXPECT_EQ(screen, 0);
        return screen == 0;
    }
    void Close()
    {
        if (module_) module_->Release(3);
        delete module_;
        module_ = nullptr;
        device_ = nullptr;
    }

    const std::string& WhyNot() const { return whyNot_; }
    vlx::VLD3DInterface* Module() const { return module_; }
    vlx::VLD3D* Device() const { return device_; }

    // The row-vector view and projection of a camera at the origin looking
    // along +z: left-handed perspective, 90 degrees, near 1, far 100.
    void LookAlongZ()
    {
        const vlx::VLFloat16 view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float q = 100.0f / 99.0f;
        const vlx::VLFloat16 projection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -q, 0};
        device_->SetTransform(vlx::VL_TRANSFORM_VIEW, &view);
        device_->SetTransform(vlx::VL_TRANSFORM_PROJECTION, &projection);
    }

    // The back buffer, top row first.
    std::vector<vlx::u32> Capture()
    {
        std::vector<vlx::u32> pixels(std::size_t(size_) * size_);
        EXPECT_EQ(device_->CaptureScreen(pixels.data(), true), 0);
        return pixels;
    }

    // A new size x size texture of the device, texel(x, y) its 0xAARRGGBB
    // texels; null when the device makes none.
    template <class Texel>
    vlx::IVLTexture* MakeTexture(int size, Texel texel)
    {
        vlx::VLTextureDesc desc;
        desc.width = size;
        desc.height = size;
        vlx::IVLTexture* texture = nullptr;
        if (device_->CreateTexture(&desc, &texture) != 0) return nullptr;
        void* bits = nullptr;
        int pitch = 0;
        EXPECT_EQ(texture->Lock(nullptr, &bits, &pitch), 0);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) static_cast<vlx::u32*>(bits)[y * (pitch / 4) + x] = texel(x, y);
        texture->Unlock();
        return texture;
    }

private:
    TempDir config_;
    vlx::VLD3DInterface* module_ = nullptr;
    vlx::VLD3D* device_ = nullptr;
    int size_ = 0;
    std::string whyNot_;
};

} // namespace vlxtest
