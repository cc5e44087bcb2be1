#pragma once
#include "VLD3DCounted.h"
#include "VLD3DShader.h"

namespace vlx {

// What a vertex and a pixel shader of the device have in common but their
// types: the Direct3D shader they own and the register setters. Face is the
// engine interface, Native the Direct3D shader and kFloatRegisters the size of
// the stage's float register file.
template <class Face, class Native, int kFloatRegisters>
class VLD3DDeviceShader : public VLD3DShader, public VLD3DCounted<Face> {
public:
    explicit VLD3DDeviceShader(Native* shader) : shader_(shader) {}

    int SetConstantB(int reg, const void* value) override { return Store(BOOLEAN_REGISTERS, reg, value) ? 0 : 1; }
    int SetConstantI(int reg, const void* value) override { return Store(INTEGER_REGISTERS, reg, value) ? 0 : 1; }
    int SetConstantF(int reg, const void* value) override { return Store(FLOAT_REGISTERS, reg, value) ? 0 : 1; }

protected:
    ~VLD3DDeviceShader() override
    {
        if (shader_) shader_->Release();
    }
    int RegisterLimit(Kind kind) const override { return kind == FLOAT_REGISTERS ? kFloatRegisters : 16; }
    Native* NativeShader() const { return shader_; }

private:
    Native* shader_;
};

} // namespace vlx
