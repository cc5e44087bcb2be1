#pragma once
// The mouse cursor (class "Cursor"): a sprite that follows the mouse as an
// input listener, placed so that its hotspot lies under the pointer, and
// drawn in the last render list.
#include "VLUnitSprite.h"
#include "vlx/IVLInputListener.h"

namespace vlx {

class VLUnitMouseCursor : public VLUnitSprite, public IVLInputListener {
public:
    static constexpr u64 kClassUid = 0x0042FEDDC943ECECull;
    static constexpr u64 kHotspotUid = 0x0007EBE18563163Cull;
    // The input events it listens to; it acts on mouse moves only.
    static constexpr unsigned kEventMask = 0x3FF;
    static constexpr unsigned kMouseMove = 0x200;

    VLUnitMouseCursor() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: the sprite's.
    int QueryInterface(const u64* id, void** out) override { return VLUnitSprite::QueryInterface(id, out); }

    // IVLInputListener: listens while active; never consumes an event.
    bool IsListening() override { return IsActive(); }
    int OnInput(unsigned* bits, int x, int y) override;

    // VLUnit
    int Init() override;
    int Close() override;

    // Hook of "Hotspot~X~Y": the hotspot stays under the pointer when it changes.
    virtual int ApplyHotspot();

private:
    s32 appliedHotspot_[2] = {0, 0};
    s32 hotspot_[2] = {0, 0};
};

} // namespace vlx
