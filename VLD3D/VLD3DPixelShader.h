#pragma once
#include "VLD3DShader.h"
#include "platform/d9/D9PixelShader.h"
#include "vlx/IVLPixelShader.h"

namespace vlx {

// A pixel shader of the device: its Direct3D shader and its stored registers.
class VLD3DPixelShader : public VLD3DShader, public IVLPixelShader {
public:
    explicit VLD3DPixelShader(d9::PixelShader* shader) : shader_(shader) {}

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;
    int SetConstantB(int reg, const void* value) override { return Store(BOOLEAN_REGISTERS, reg, value) ? 0 : 1; }
    int SetConstantI(int reg, const void* value) override { return Store(INTEGER_REGISTERS, reg, value) ? 0 : 1; }
    int SetConstantF(int reg, const void* value) override { return Store(FLOAT_REGISTERS, reg, value) ? 0 : 1; }

    int UploadConstantsF(int first, const float* data, unsigned count) override;
    int UploadConstantsI(int first, const int* data, unsigned count) override;
    int UploadConstantsB(int first, const int* data, unsigned count) override;

    d9::PixelShader* PixelShader() const { return shader_; }

protected:
    int RegisterLimit(Kind kind) const override { return kind == FLOAT_REGISTERS ? 224 : 16; }

private:
    ~VLD3DPixelShader() override;
    d9::PixelShader* shader_;
    int refs_ = 1;
};

} // namespace vlx
