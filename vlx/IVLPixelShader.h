/*
 * Marks a device shader as a pixel shader, adding no operations of its own.
 */
#pragma once
#include "IVLDeviceShader.h"

namespace vlx {

class IVLPixelShader : public IVLDeviceShader {
public:
    // Public and virtual, so deleting through this type runs the derived destructor.
    virtual ~IVLPixelShader() = default;
};

} // namespace vlx
