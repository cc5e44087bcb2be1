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

// Bits of VLRenderStates::setFlags: a set bit marks its field as given, so
// that MergeMaterial (VLMath.h) leaves it alone and fills only the others.
enum VLMaterialField : u32 {
    VL_MATERIAL_DIFFUSE = 0x1,
    VL_MATERIAL_AMBIENT = 0x2,
    VL_MATERIAL_SPECULAR = 0x4,
    VL_MATERIAL_EMISSIVE = 0x8,
    VL_MATERIAL_SHININESS = 0x10,
    VL_MATERIAL_COLOUR_WRITE = 0x20,
    VL_MATERIAL_DEPTH_TEST = 0x40,
    VL_MATERIAL_DEPTH_WRITE = 0x80,
    VL_MATERIAL_FOG = 0x100,
    VL_MATERIAL_ALPHA_TEST = 0x200,
    VL_MATERIAL_ALPHA_REF = 0x400,
    VL_MATERIAL_ALPHA_BLEND = 0x800,
    VL_MATERIAL_WIREFRAME = 0x1000,
    VL_MATERIAL_LIGHTING = 0x2000,
    VL_MATERIAL_CULL_MODE = 0x4000,
    VL_MATERIAL_TRILINEAR = 0x8000,
    VL_MATERIAL_TEXTURE_COUNT = 0x10000,
    VL_MATERIAL_STENCIL_MODE = 0x20000,
    VL_MATERIAL_STENCIL_REF = 0x40000,
    VL_MATERIAL_PIXEL_SHADER = 0x80000,
    VL_MATERIAL_VERTEX_SHADER = 0x100000,
    VL_MATERIAL_MATERIAL_COLOUR = 0x200000,
    VL_MATERIAL_SHADER_VARIANT = 0x400000,
    VL_MATERIAL_DEPTH_BIAS = 0x800000,
    VL_MATERIAL_DEPTH_FUNC = 0x1000000,
    VL_MATERIAL_INVERT_ALPHA = 0x2000000,
    VL_MATERIAL_ANTIALIAS = 0x4000000,
    VL_MATERIAL_SHADOW_RECEIVER = 0x8000000,
    VL_MATERIAL_RECEIVES_SHADOW_SPOTS = 0x10000000,
};

// Material and render flags of the next 3D draws (IVLGraphicDevice3D::SetRenderStates).
// The same record is the material of units and meshes (VLMaterial in VLMath.h).
// The device reads the fields by name.
struct VLRenderStates {
    float diffuse[4] = {1, 1, 1, 1};   // RGBA
    float ambient[4] = {1, 1, 1, 1};
    float specular[4] = {0, 0, 0, 1};
    float emissive[4] = {0, 0, 0, 1};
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
    u8 trilinear = 0;                   // trilinear texture filtering
    s32 textureCount = 1;               // clamped to 1
    s32 shaderVariant = VL_SHADER_STANDARD;
    s32 cullMode = 1;                   // 0 none, 1 counter-clockwise, 2 clockwise
    u8 materialColour = 0;              // diffuse from the material instead of the vertex colour
    u8 antialias = 1;
    u8 shadowReceiver = 0;              // stencil marking writes 128 instead of 0
    u8 receivesShadowSpots = 0;         // read by the host's meshes, not by the device
    s32 stencilMode = VL_STENCIL_MARKING;
    s32 stencilRef = 0;
    IVLPixelShader* pixelShader = nullptr;
    IVLVertexShader* vertexShader = nullptr;
    u32 setFlags = 0xFFFFFFFFu;         // VLMaterialField bits; not read by the device
};

} // namespace vlx
