#pragma once

namespace vlx {

class IVLUnit;

// Draws units in place of their own draw operation (overlay: the editor
// overlay of the selected unit).
class IVLRenderOverride {
public:
    virtual int DrawUnit(IVLUnit* unit, bool overlay) = 0;

protected:
    ~IVLRenderOverride() = default;
};

} // namespace vlx
