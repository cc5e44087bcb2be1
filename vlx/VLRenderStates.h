#pragma once
#include "VLTypes.h"

namespace vlx {

class IVLPixelShader;
class IVLVertexShader;

// Stencil modes of VLRenderStates::stencilMode.
enum VLStencilMode : s32 {
    VL_STENCIL_MARKING = 0,
    VL_STENCIL_WRITE = 1,
    VL_STENCIL_TEST_EQUAL = 2,
    VL_STENCIL_INCREMENT = 3,
    VL_STENCIL_DECREMENT = 4,
};

// Shader variants of VLRenderStates::shaderVariant.
enum VLShaderVariant : s32 { VL_SHADER_STANDARD = 0, VL_SHADER_NORMAL_MAP = 1, VL_SHADER_SHADOW_VOLUME = 2 };

// Material and render flags of the next 3D draws (IVLGraphicDevice3D::SetRenderStates).
// The device reads the fields by name.
struct VLRenderStates {
    float diffuse[4] = {1, 1, 1, 1};   // RGBA
    float ambient[4] = {1, 1, 1, 1};
    float emissive[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float shininess = 1;
    u8 colourWrite = 1;
    u8 depthTest = 1;
    u8 depthWrite = 1;                  // also enables the stencil marking
    float depthBias = 0;
    s32 depthFunc = 0;                  // 0 less-or-equal, 1 less, other values: unchanged
    u8 fog = 1;
    u8 alphaTest = 0;
    s32 alphaRef = 0;
    u8 alphaBlend = 0;
    u8 invertAlpha = 0;
    u8 wireframe = 0;
    u8 lighting = 1;
    s32 reserved1 = 0;
    s32 textureCount = 1;               // clamped to 1
    s32 shaderVariant = VL_SHADER_STANDARD;
    s32 cullMode = 1;                   // 0 none, 1 counter-clockwise, 2 clockwise
    u8 materialColour = 0;              // diffuse from the material instead of the vertex colour
    u8 antialias = 1;
    u8 shadowReceiver = 0;              // stencil marking writes 128 instead of 0
    u8 reserved2 = 0;
    s32 stencilMode = VL_STENCIL_MARKING;
    s32 stencilRef = 0;
    IVLPixelShader* pixelShader = nullptr;
    IVLVertexShader* vertexShader = nullptr;
    s32 setFlags = -1;                  // the host's material merging; not read by the device
};

} // namespace vlx
