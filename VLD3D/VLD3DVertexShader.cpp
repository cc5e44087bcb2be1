#include "VLD3DVertexShader.h"
#include "VLD3D.h"

namespace vlx {

VLD3DVertexShader::~VLD3DVertexShader()
{
    if (shader_) shader_->Release();
}

int VLD3DVertexShader::QueryInterface(const u64*, void** out)
{
    if (out) *out = nullptr;
    return VL_NOINTERFACE;
}

int VLD3DVertexShader::Release()
{
    const int left = --refs_;
    if (left == 0) delete this;
    return left;
}

int VLD3DVertexShader::UploadConstantsF(int first, const float* data, unsigned count)
{
    VLD3D* device = VLD3D::Instance();
    if (!device || !device->D3DDevice()) return 1;
    return d9::Failed(device->D3DDevice()->SetVertexShaderConstantF(unsigned(first), data, count)) ? 1 : 0;
}

int VLD3DVertexShader::UploadConstantsI(int first, const int* data, unsigned count)
{
    VLD3D* device = VLD3D::Instance();
    if (!device || !device->D3DDevice()) return 1;
    return d9::Failed(device->D3DDevice()->SetVertexShaderConstantI(unsigned(first), data, count)) ? 1 : 0;
}

int VLD3DVertexShader::UploadConstantsB(int first, const int* data, unsigned count)
{
    VLD3D* device = VLD3D::Instance();
    if (!device || !device->D3DDevice()) return 1;
    return d9::Failed(device->D3DDevice()->SetVertexShaderConstantB(unsigned(first), data, count)) ? 1 : 0;
}

} // namespace vlx
