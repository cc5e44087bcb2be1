#pragma once
#include "VLD3DShader.h"
#include "platform/d9/D9VertexShader.h"
#include "vlx/IVLVertexShader.h"

namespace vlx {

// A vertex shader of the device: its Direct3D shader and its stored registers.
class VLD3DVertexShader : public VLD3DShader, public IVLVertexShader {
public:
    explicit VLD3DVertexShader(d9::VertexShader* shader) : shader_(shader) {}

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;
    int SetConstantB(int reg, const void* value) override { return Store(BOOLEAN_REGISTERS, reg, value) ? 0 : 1; }
    int SetConstantI(int reg, const void* value) override { return Store(INTEGER_REGISTERS, reg, value) ? 0 : 1; }
    int SetConstantF(int reg, const void* value) override { return Store(FLOAT_REGISTERS, reg, value) ? 0 : 1; }

    int UploadConstantsF(int first, const float* data, unsigned count) override;
    int UploadConstantsI(int first, const int* data, unsigned count) override;
    int UploadConstantsB(int first, const int* data, unsigned count) override;

    d9::VertexShader* VertexShader() const { return shader_; }

protected:
    int RegisterLimit(Kind kind) const override { return kind == FLOAT_REGISTERS ? 256 : 16; }

private:
    ~VLD3DVertexShader() override;
    d9::VertexShader* shader_;
    int refs_ = 1;
};

} // namespace vlx
