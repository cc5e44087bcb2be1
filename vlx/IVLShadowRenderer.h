#pragma once

namespace vlx {

// Draws a unit's shadow volume during the shadow pass.
class IVLShadowRenderer {
public:
    virtual int RenderShadow() = 0;

protected:
    ~IVLShadowRenderer() = default;
};

} // namespace vlx
