#pragma once
#include <string>
#include <vector>
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLScreenMode.h"

namespace vlx {

struct VLVideoMemory;

// A rectangle {left, top, right, bottom}.
typedef int VLRect4[4];

// The graphic device: frames, viewport, screen modes.
class IVLGraphicDevice : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLGraphicDevice;

    virtual int GetClearFlags() = 0;
    virtual int SetClearTarget(int flag) = 0;
    virtual int GetClearTarget() = 0;
    virtual int BeginScene(int frameFlags) = 0;
    virtual int EndScene() = 0;
    virtual int Clear() = 0;
    virtual int Present() = 0;
    virtual const VLRect4* GetScreenRect() = 0;
    virtual int SetViewport(const VLRect4* rect) = 0;
    virtual int CaptureScreen(void* dst, bool opaque) = 0;
    virtual int Reset() = 0;
    virtual int GetAdapterDescription(std::string* out) = 0;
    virtual int SetScreenMode(const VLScreenMode* mode) = 0;
    virtual const VLScreenMode* GetScreenMode() = 0;
    virtual const std::vector<VLScreenMode>* GetScreenModes() = 0;
    virtual int GetVideoMemory(VLVideoMemory* out) = 0;

protected:
    ~IVLGraphicDevice() = default;
};

} // namespace vlx
