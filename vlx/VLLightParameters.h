#pragma once
#include "VLTypes.h"

namespace vlx {

// The 32-byte parameter block of IVLLight::SetParameters.
struct VLLightParameters {
    u32 diffuse = 0xFFFFFFFFu;   // ARGB
    u32 specular = 0;            // ARGB
    u32 ambient = 0;             // ARGB
    float range = 100.0f;        // not selected beyond it
    float attenuation0 = 10.0f;  // used x 0.01
    float attenuation1 = 1.0f;   // used x 0.02
    float attenuation2 = 0.0f;   // used x 0.02
    u8 normalMap = 0;            // lit by the normal-map shaders
    u8 castsShadow = 0;          // casts stencil shadow volumes
    u8 unused[2] = {0, 0};
};
static_assert(sizeof(VLLightParameters) == 32, "the light block is 32 bytes");

} // namespace vlx
