/*
 * Sends a shader's float, integer and boolean constant registers straight to the device, count
 * registers from register first; each returns 0 on success and 1 when there is no device or the
 * device call fails.
 */
#include "VLD3DVertexShader.h"
#include "platform/d9/D9Device.h"

namespace vlx {

int VLD3DVertexShader::UploadConstantsF(int first, const float* data, unsigned count)
{
    d9::Device* device = D3DDevice();
    return device && !d9::Failed(device->SetVertexShaderConstantF(unsigned(first), data, count)) ? 0 : 1;
}

int VLD3DVertexShader::UploadConstantsI(int first, const int* data, unsigned count)
{
    d9::Device* device = D3DDevice();
    return device && !d9::Failed(device->SetVertexShaderConstantI(unsigned(first), data, count)) ? 0 : 1;
}

int VLD3DVertexShader::UploadConstantsB(int first, const int* data, unsigned count)
{
    d9::Device* device = D3DDevice();
    return device && !d9::Failed(device->SetVertexShaderConstantB(unsigned(first), data, count)) ? 0 : 1;
}

} // namespace vlx
