/*
 * Implements the point light. Each new parameter block or position change rebuilds a Direct3D
 * light and two register blocks: twenty floats for vertex constants and eight for pixel constants.
 * It then raises changed_, which the device's light selection reads to decide on reselecting. The
 * last Release tells the owning device, unless the light was detached, and then deletes the light.
 */
#include "VLD3DLight.h"
#include <cstring>
#include "VLD3D.h"

namespace vlx {

namespace {

d9::ColorValue Colour(u32 argb)
{
    // Unpacks ARGB into r, g, b, a in the range 0..1: 0x80FF0000 gives red 1, green 0, blue 0 and
    // alpha about 0.502.
    return d9::ColorValue{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                          float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

void Put(float* reg, const d9::ColorValue& c)
{
    reg[0] = c.r;
    reg[1] = c.g;
    reg[2] = c.b;
    reg[3] = c.a;
}

} // namespace

VLD3DLight::VLD3DLight(VLD3D* device) : device_(device) { Rebuild(); }

int VLD3DLight::QueryInterface(const u64*, void** out)
{
    if (out) *out = nullptr;
    return VL_NOINTERFACE;
}

int VLD3DLight::Release()
{
    const int left = --refs_;
    if (left == 0) {
        if (device_) device_->RemoveLight(this);
        delete this;
    }
    return left;
}

int VLD3DLight::SetParameters(const void* block)
{
    if (!block) return 1;
    // The block is copied raw, so it must span at least sizeof(VLLightParameters) bytes.
    std::memcpy(&parameters_, block, sizeof parameters_);
    Rebuild();
    return 0;
}

void VLD3DLight::Rebuild()
{
    // Starts from a value-initialized light, so every field not set below stays zero.
    light_ = d9::Light();
    light_.type = d9::LIGHT_POINT;
    light_.diffuse = Colour(parameters_.diffuse);
    light_.specular = Colour(parameters_.specular);
    light_.ambient = Colour(parameters_.ambient);
    std::memcpy(light_.position, *GetPosition(), sizeof light_.position);
    light_.range = parameters_.range;
    // Example: an attenuation0 of 100 becomes 1.0, and an attenuation1 or attenuation2 of 50 also
    // becomes 1.0.
    light_.attenuation0 = parameters_.attenuation0 * 0.01f;
    light_.attenuation1 = parameters_.attenuation1 * 0.02f;
    light_.attenuation2 = parameters_.attenuation2 * 0.02f;
    vertexRegisters_[0] = light_.position[0];
    vertexRegisters_[1] = light_.position[1];
    vertexRegisters_[2] = light_.position[2];
    // The vertex block is five four-float registers: position with w = 1, then diffuse, ambient
    // and specular, then the three attenuations with range.
    vertexRegisters_[3] = 1;
    Put(vertexRegisters_ + 4, light_.diffuse);
    Put(vertexRegisters_ + 8, light_.ambient);
    Put(vertexRegisters_ + 12, light_.specular);
    vertexRegisters_[16] = light_.attenuation0;
    vertexRegisters_[17] = light_.attenuation1;
    vertexRegisters_[18] = light_.attenuation2;
    vertexRegisters_[19] = light_.range;
    // The pixel block holds only diffuse, then specular.
    Put(pixelRegisters_, light_.diffuse);
    Put(pixelRegisters_ + 4, light_.specular);
    changed_ = true;
}

void VLD3DLight::OnPositionChanged()
{
    const float* p = *GetPosition();
    // Only the position and its register change here; colours, range and attenuation stay as last
    // built.
    std::memcpy(light_.position, p, sizeof light_.position);
    vertexRegisters_[0] = p[0];
    vertexRegisters_[1] = p[1];
    vertexRegisters_[2] = p[2];
    vertexRegisters_[3] = 1;
    changed_ = true;
}

} // namespace vlx
