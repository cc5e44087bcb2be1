// A module standing in for the graphic and sound devices, so that the host
// program can be run end to end in tests. Its screen mode is windowed 320 x 240;
// FAKE_DEVICE_FAIL_GRAPHIC makes its Init(2) report a failed graphic device.
#include <string>
#include <vector>
#include "vlx/IVLCore.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace {

class FakeDevice : public vlx::IVLModuleExt, public vlx::IVLGraphicDevice, public vlx::IVLSoundDevice {
public:
    explicit FakeDevice(vlx::IVLUnknown* core) : core_(core)
    {
        mode_.width = 320;
        mode_.height = 240;
        mode_.fullscreen = 0;
    }

    // Only the graphic and sound interfaces are answered; any other id, the module interface
    // included, returns 4.
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLGraphicDevice>(id, out, this)) return 0;
        if (vlx::AnswerInterface<vlx::IVLSoundDevice>(id, out, this)) return 0;
        return 4;
    }
    // Every stage succeeds; with FAKE_DEVICE_FAIL_GRAPHIC set, stage 2 only adds the graphic bit
    // to the core's startup errors, and nothing is recorded when the core answers no IVLCore.
    int Init(int stage) override
    {
        if (stage == 2 && FAKE_DEVICE_FAIL_GRAPHIC) {
            if (auto* core = vlx::QueryInterfaceT<vlx::IVLCore>(core_)) core->AddStartupError(vlx::VL_STARTUP_GRAPHIC);
        }
        return 0;
    }
    int Release(int) override { return 0; }
    int Update(float) override { return 0; }
    vlx::u64 GetModuleId() override { return 0x6001; }
    vlx::s32 GetOrder() override { return 1; }
    vlx::u64 GetModuleKey() override { return vlx::kModuleKey; }

    int GetClearFlags() override { return 3; }
    // Nothing is stored: the flag is echoed back and GetClearTarget keeps returning 1.
    int SetClearTarget(int flag) override { return flag; }
    int GetClearTarget() override { return 1; }
    int BeginScene(int) override { return 0; }
    int EndScene() override { return 0; }
    int Clear() override { return 0; }
    int Present() override { return 0; }
    // The rectangle stays 0, 0, 320, 240 whatever SetViewport or SetScreenMode receive.
    const vlx::VLRect4* GetScreenRect() override { return &rect_; }
    int SetViewport(const vlx::VLRect4*) override { return 0; }
    // Capture and video memory queries report 1 without writing to their output.
    int CaptureScreen(void*, bool) override { return 1; }
    int Reset() override { return 0; }
    int GetAdapterDescription(std::string* out) override
    {
        *out = "Test adapter";
        return 0;
    }
    // The whole mode is copied, so GetScreenMode returns it afterwards; mode must not be null.
    int SetScreenMode(const vlx::VLScreenMode* mode) override
    {
        mode_ = *mode;
        return 0;
    }
    const vlx::VLScreenMode* GetScreenMode() override { return &mode_; }
    // The list of modes is never filled and always stays empty.
    const std::vector<vlx::VLScreenMode>* GetScreenModes() override { return &modes_; }
    int GetVideoMemory(vlx::VLVideoMemory*) override { return 1; }

    // Every sound request fails with 1 and a null sound; out must not be null.
    int GetSound(const std::string&, vlx::IVLSound** out, bool) override
    {
        *out = nullptr;
        return 1;
    }
    int SetMasterVolume(float) override { return 0; }

private:
    vlx::IVLUnknown* core_;
    vlx::VLScreenMode mode_;
    std::vector<vlx::VLScreenMode> modes_;
    int rect_[4] = {0, 0, 320, 240};
};

// One device shared by every DllCreateModule call until DllCloseModule deletes it.
FakeDevice* g_device = nullptr;

} // namespace

// The allocator is installed on each call; a later call returns the existing device and ignores
// the new info->core.
VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    vlx::InstallAllocator(info->allocator);
    if (!g_device) g_device = new FakeDevice(info->core);
    return g_device;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    // Deleting a null pointer does nothing, so closing before any create returns 0 as well;
    // resetting the pointer lets a later create build a fresh device.
    delete g_device;
    g_device = nullptr;
    return 0;
}
