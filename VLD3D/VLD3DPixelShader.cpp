/*
 * Sends a pixel shader's float, integer and boolean constants to the engine device's Direct3D
 * device, after flushing queued quads. Each returns 0 on success and 1 when there is no device or
 * the call fails.
 */
#include "VLD3DPixelShader.h"
#include "VLD3D.h"
#include "platform/d9/D9Device.h"

namespace vlx {

int VLD3DPixelShader::UploadConstantsF(int first, const float* data, unsigned count)
{
    d9::Device* device = D3DDevice();
    // Quads already queued are drawn with the constants in effect before this upload.
    if (VLD3D* owner = VLD3D::Instance()) owner->FlushPendingQuads();
    return device && !d9::Failed(device->SetPixelShaderConstantF(unsigned(first), data, count)) ? 0 : 1;
}

int VLD3DPixelShader::UploadConstantsI(int first, const int* data, unsigned count)
{
    d9::Device* device = D3DDevice();
    if (VLD3D* owner = VLD3D::Instance()) owner->FlushPendingQuads();
    return device && !d9::Failed(device->SetPixelShaderConstantI(unsigned(first), data, count)) ? 0 : 1;
}

int VLD3DPixelShader::UploadConstantsB(int first, const int* data, unsigned count)
{
    d9::Device* device = D3DDevice();
    if (VLD3D* owner = VLD3D::Instance()) owner->FlushPendingQuads();
    return device && !d9::Failed(device->SetPixelShaderConstantB(unsigned(first), data, count)) ? 0 : 1;
}

} // namespace vlx
