/*
 * An IVLDeviceShader for vertex shaders that adds no operations.
 */
#pragma once
#include "IVLDeviceShader.h"

namespace vlx {

class IVLVertexShader : public IVLDeviceShader {
public:
    // Public and virtual, so deleting through this interface is allowed.
    virtual ~IVLVertexShader() = default;
};

} // namespace vlx
