#include "VLD3DPixelShader.h"
#include "VLD3D.h"

namespace vlx {

VLD3DPixelShader::~VLD3DPixelShader()
{
    if (shader_) shader_->Release();
}

int VLD3DPixelShader::QueryInterface(const u64*, void** out)
{
    if (out) *out = nullptr;
    return VL_NOINTERFACE;
}

int VLD3DPixelShader::Release()
{
    const int left = --refs_;
    if (left == 0) delete this;
    return left;
}

int VLD3DPixelShader::UploadConstantsF(int first, const float* data, unsigned count)
{
    VLD3D* device = VLD3D::Instance();
    if (!device || !device->D3DDevice()) return 1;
    return d9::Failed(device->D3DDevice()->SetPixelShaderConstantF(unsigned(first), data, count)) ? 1 : 0;
}

int VLD3DPixelShader::UploadConstantsI(int first, const int* data, unsigned count)
{
    VLD3D* device = VLD3D::Instance();
    if (!device || !device->D3DDevice()) return 1;
    return d9::Failed(device->D3DDevice()->SetPixelShaderConstantI(unsigned(first), data, count)) ? 1 : 0;
}

int VLD3DPixelShader::UploadConstantsB(int first, const int* data, unsigned count)
{
    VLD3D* device = VLD3D::Instance();
    if (!device || !device->D3DDevice()) return 1;
    return d9::Failed(device->D3DDevice()->SetPixelShaderConstantB(unsigned(first), data, count)) ? 1 : 0;
}

} // namespace vlx
