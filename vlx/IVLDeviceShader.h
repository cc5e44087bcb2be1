#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// A shader of the graphic device. The setters store one 16-byte register
// value that is uploaded every time the shader is bound.
class IVLDeviceShader : public IVLUnknownRef {
public:
    virtual int SetConstantB(int reg, const void* value) = 0;
    virtual int SetConstantI(int reg, const void* value) = 0;
    virtual int SetConstantF(int reg, const void* value) = 0;
    virtual ~IVLDeviceShader() = default;
};

} // namespace vlx
