#pragma once
#include <string>
#include <vector>
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLScreenMode.h"
#include "VLVideoMemory.h"

namespace vlx {

// A rectangle {left, top, right, bottom}.
typedef int VLRect4[4];

// Bits of GetClearFlags.
enum VLClearFlags : int { VL_CLEAR_COLOUR = 1, VL_CLEAR_DEPTH = 2, VL_CLEAR_STENCIL = 4 };

// The graphic device: frames, viewport, screen modes, reset, capture, adapter
// facts. The other faces of the same object are IVLGraphicDevice2D and
// IVLGraphicDevice3D.
//
// Where the neighbouring services describe this face differently, the
// device's own description holds: slot 14 is GetScreenModes (the graphic
// manager lists the screen modes through it); its entries carry width and
// height only, the other fields are 0.
class IVLGraphicDevice : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLGraphicDevice;

    virtual int GetClearFlags() = 0;
    virtual int SetClearTarget(int flag) = 0;
    virtual int GetClearTarget() = 0;
    // 0 when a frame may be drawn, 1 when not (no device, lost, just reset).
    virtual int BeginScene(int frameFlags) = 0;
    virtual int EndScene() = 0;
    virtual int Clear() = 0;
    virtual int Present() = 0;
    virtual const VLRect4* GetScreenRect() = 0;
    virtual int SetViewport(const VLRect4* rect) = 0;
    // dst receives width x height 32-bit pixels, bytes blue, green, red, alpha.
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
