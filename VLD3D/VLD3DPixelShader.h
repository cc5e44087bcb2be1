#pragma once
#include "VLD3DDeviceShader.h"
#include "platform/d9/D9PixelShader.h"
#include "vlx/IVLPixelShader.h"

namespace vlx {

// A pixel shader of the device: its Direct3D shader and its stored registers.
class VLD3DPixelShader : public VLD3DDeviceShader<IVLPixelShader, d9::PixelShader, 224> {
public:
    using VLD3DDeviceShader::VLD3DDeviceShader;

    int UploadConstantsF(int first, const float* data, unsigned count) override;
    int UploadConstantsI(int first, const int* data, unsigned count) override;
    int UploadConstantsB(int first, const int* data, unsigned count) override;

    d9::PixelShader* PixelShader() const { return NativeShader(); }

private:
    ~VLD3DPixelShader() override = default;
};

} // namespace vlx
