// Shaders, their constant registers and the transforms.
#include <cmath>
#include <cstring>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DLight.h"
#include "VLD3DPixelShader.h"
#include "VLD3DShaderSet.h"
#include "VLD3DVertexShader.h"
#include "vlx/VLMath.h"

namespace vlx {

// Kinds 0 and 1 return their own matrices; every other kind, including those above 2, returns the
// matrix of kind 2.
const VLFloat16* VLD3D::GetTransform(int kind)
{
    if (kind == 0) return &transforms_[0];
    if (kind == 1) return &transforms_[1];
    return &transforms_[2];
}

void VLD3D::UploadTransformConstants(int kind)
{
    d9::Device* d = device_;
    // Each kind has its own four registers: kind 0 uses 64 to 67 and kind 1 uses 68 to 71. Kind 2
    // uses 60 to 63 and again 100 to 103. Kinds 3 to 40 get four each from 104, so kind 3 lands at
    // 104 and kind 40 at 252, ending at the last of 256 registers. Kinds 41 and up get no
    // registers of their own.
    if (kind == 0) d->SetVertexShaderConstantF(64, transforms_[0], 4);
    else if (kind == 1) d->SetVertexShaderConstantF(68, transforms_[1], 4);
    else if (kind == 2) {
        d->SetVertexShaderConstantF(60, transforms_[2], 4);
        d->SetVertexShaderConstantF(100, transforms_[2], 4);
    } else if (kind >= 3 && kind <= 40) {
        d->SetVertexShaderConstantF(unsigned(104 + 4 * (kind - 3)), transforms_[kind], 4);
    }
    // Whatever kind changed, the combined matrices are rebuilt from kinds 0, 1 and 2. Kind 0 times
    // kind 1 comes first, then kind 2 times that product, which goes to registers 56 to 59.
    float viewProjection[16], wvp[16];
    MultiplyMatrix4(transforms_[0], transforms_[1], viewProjection);
    MultiplyMatrix4(transforms_[2], viewProjection, wvp);
    d->SetVertexShaderConstantF(56, wvp, 4);
    // The dirty flag is taken on every call, before the test, so it is cleared even when kind 0 or
    // 1 already forces the upload; put inside the condition, the short-circuit would leave it set.
    const bool dirty = shaders_->TakeTransformsDirty();
    if (kind == 0 || kind == 1 || dirty) d->SetVertexShaderConstantF(72, viewProjection, 4);
}

int VLD3D::SetTransform(int kind, const VLFloat16* m)
{
    // Kinds run from 0 to 129; a null matrix or a kind outside that range returns 1 and stores
    // nothing.
    if (!m || kind < 0 || kind >= 130) return 1;
    // The matrix is stored even without a device, so GetTransform returns it either way.
    std::memcpy(transforms_[kind], *m, sizeof transforms_[kind]);
    if (!device_) return 0;
    VLD3DDeviceLock guard(lock_);
    // Quads still queued are drawn before the constants change.
    FlushPendingQuads();
    UploadTransformConstants(kind);
    // With stateMode_ at 2, kinds 0 to 2 are also set as the device's view, projection and world
    // transforms.
    if (kind <= 2 && stateMode_ == 2) {
        static const d9::TransformState kStates[3] = {d9::TS_VIEW, d9::TS_PROJECTION, d9::TS_WORLD};
        device_->SetTransform(kStates[kind], transforms_[kind]);
    }
    return 0;
}

int VLD3D::SetBoneMatrices(const VLFloat16* m, unsigned count)
{
    // The bone registers run from 100 to the end of the 256-register file.
    constexpr unsigned kMaxBones = (256 - 100) / 3;
    // kMaxBones is 52: 156 registers at three per bone, so 100 + 3 * 52 ends exactly at register
    // 256. A count of 0 or above 52 returns 1.
    if (!m || !device_ || count == 0 || count > kMaxBones) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    // Sent once per skinned draw: the registers stay off the heap.
    float registers[kMaxBones * 12];
    // Each row-major 4x4 bone becomes three registers, register col holding (bone[col], bone[4 +
    // col], bone[8 + col], bone[12 + col]); the fourth column is not sent.
    for (unsigned b = 0; b < count; ++b) {
        const float* bone = m[b];
        float* out = registers + std::size_t(b) * 12;
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 4; ++row) out[col * 4 + row] = bone[row * 4 + col];
    }
    // These registers overlap those UploadTransformConstants writes for kind 2 (100 to 103) and
    // kinds 3 and up (104 on), so whichever call runs last decides their contents.
    device_->SetVertexShaderConstantF(100, registers, count * 3);
    return 0;
}

int VLD3D::LoadVertexShader(const std::string* path, IVLVertexShader** out)
{
    // Always returns 0. A caller learns of failure only from *out being null, as it is when the
    // path or device is missing or vertex shaders are not usable; LoadPixelShader works the same
    // way.
    if (!out) return 0;
    *out = nullptr;
    if (!path || !device_ || !VertexShadersUsable()) return 0;
    VLD3DDeviceLock guard(lock_);
    *out = VLD3DShaderSet::LoadVertex(this, *path);
    return 0;
}

int VLD3D::LoadPixelShader(const std::string* path, IVLPixelShader** out)
{
    if (!out) return 0;
    *out = nullptr;
    if (!path || !device_ || !PixelShadersUsable()) return 0;
    VLD3DDeviceLock guard(lock_);
    *out = VLD3DShaderSet::LoadPixel(this, *path);
    return 0;
}

void VLD3D::BindVertexShader(VLD3DShader* shader, unsigned lights)
{
    // The shader's stored registers go first, so the registers set below win where they overlap.
    shader->UploadStored();
    device_->SetVertexShader(static_cast<VLD3DVertexShader*>(shader)->VertexShader());
    float position[3] = {0, 0, 0}, target[3] = {0, 0, 1};
    host_->GetCamera(position, target);
    // Register 48 gets the unit direction from target to camera with w of 1; when the two coincide
    // the length is 0 and the zero vector is sent unscaled.
    float eye[4] = {position[0] - target[0], position[1] - target[1], position[2] - target[2], 1};
    const float length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    if (length > 0)
        for (int i = 0; i < 3; ++i) eye[i] /= length;
    device_->SetVertexShaderConstantF(48, eye, 1);
    // Material constants fill four registers, 49 to 52.
    device_->SetVertexShaderConstantF(49, materialConstants_, 4);
    // Register 54's fourth component is 0.
    const float fog[4] = {fogConstants_[0], fogConstants_[1], fogConstants_[2], 0};
    device_->SetVertexShaderConstantF(54, fog, 1);
    const float camera[4] = {position[0], position[1], position[2], 1};
    device_->SetVertexShaderConstantF(55, camera, 1);
    // Boolean and integer register 15 tell the shader whether to run its light loop and how many
    // times; only the first of the four integers is used.
    const int any = lights > 0 ? 1 : 0;
    device_->SetVertexShaderConstantB(15, &any, 1);
    const int count[4] = {int(lights), 0, 0, 0};
    device_->SetVertexShaderConstantI(15, count, 1);
}

void VLD3D::ChooseShaders(bool skinned, bool fixedFunction)
{
    const VLRenderStates& rs = renderStates_;
    const unsigned n = unsigned(selected_.size());
    const unsigned m = normalMapLights_;
    VLD3DShader* vertex = nullptr;
    // Lights handled by a normal-map shader are taken out of the loop count below.
    unsigned loopLights = n;
    // A shader in the render states is used even when fixedFunction is set; otherwise
    // fixedFunction leaves no vertex shader bound.
    if (rs.vertexShader) {
        vertex = static_cast<VLD3DVertexShader*>(rs.vertexShader);
    } else if (!fixedFunction) {
        // Standard vertex entries are 0 or 1 (unskinned or skinned), base + 2k for k normal-map
        // lights capped at 3 (2 to 7), and 8 or 9 for shadow volumes. For example, skinned with 5
        // selected lights and 2 normal-map lights gives entry 5 and a loop of 3.
        const int base = skinned ? 1 : 0;
        int entry = base;
        if (rs.shaderVariant == VL_SHADER_NORMAL_MAP && n > 0 && m > 0) {
            const unsigned k = m < 3 ? m : 3;
            entry = base + 2 * int(k);
            loopLights = n - k;
        } else if (rs.shaderVariant == VL_SHADER_SHADOW_VOLUME) {
            entry = base + 8;
        }
        vertex = shaders_->Vertex(entry);
        if (!vertex) shaders_->ReportMissing(this, entry);
    }
    if (vertex) BindVertexShader(vertex, loopLights);
    else device_->SetVertexShader(nullptr);

    VLD3DPixelShader* pixel = nullptr;
    if (rs.pixelShader) {
        pixel = static_cast<VLD3DPixelShader*>(rs.pixelShader);
    } else if (!fixedFunction) {
        // Pixel entries are 10 or 11 for the standard variant, 11 + k (12 to 14) for k normal-map
        // lights, and 10 for normal map without them. Any other variant, such as shadow volumes,
        // keeps -1 and binds no pixel shader.
        int entry = -1;
        if (rs.shaderVariant == VL_SHADER_STANDARD) {
            entry = stageTextures_[0] ? 10 : 11;
        } else if (rs.shaderVariant == VL_SHADER_NORMAL_MAP) {
            if (m > 0) {
                entry = 11 + int(m < 3 ? m : 3);
                // The normal-map pixel shaders also get the material constants, in pixel registers
                // 16 to 19.
                device_->SetPixelShaderConstantF(16, materialConstants_, 4);
            } else {
                entry = 10;
            }
        }
        if (entry != -1) {
            pixel = shaders_->Pixel(entry);
            if (!pixel) shaders_->ReportMissing(this, entry);
        }
    }
    if (pixel) {
        pixel->UploadStored();
        device_->SetPixelShader(pixel->PixelShader());
    } else {
        device_->SetPixelShader(nullptr);
    }
}

} // namespace vlx
