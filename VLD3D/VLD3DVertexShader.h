#pragma once
#include "VLD3DDeviceShader.h"
#include "platform/d9/D9VertexShader.h"
#include "vlx/IVLVertexShader.h"

namespace vlx {

// A vertex shader of the device: its Direct3D shader and its stored registers.
class VLD3DVertexShader : public VLD3DDeviceShader<IVLVertexShader, d9::VertexShader, 256> {
public:
    using VLD3DDeviceShader::VLD3DDeviceShader;

    int UploadConstantsF(int first, const float* data, unsigned count) override;
    int UploadConstantsI(int first, const int* data, unsigned count) override;
    int UploadConstantsB(int first, const int* data, unsigned count) override;

    d9::VertexShader* VertexShader() const { return NativeShader(); }

private:
    ~VLD3DVertexShader() override = default;
};

} // namespace vlx
