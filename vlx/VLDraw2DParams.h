#pragma once
#include <vector>
#include "VLTypes.h"

namespace vlx {

class IVLPixelShader;

struct VLPoint2D {
    s32 x = 0;
    s32 y = 0;
};

struct VLRect2D {
    s32 left = 0;
    s32 top = 0;
    s32 right = 0;
    s32 bottom = 0;
};

// One textured 2D draw of IVLGraphicDevice2D::Draw2D: one quad per destination,
// from the texture resource bound to stage 0.
struct VLDraw2DParams {
    std::vector<VLPoint2D> destinations;  // top-left corner of each item, in target pixels
    std::vector<VLRect2D> sources;        // texels; may be empty or shorter than destinations
    u32 colour = 0;                       // ARGB; alpha below 255 turns vertex alpha on
    float scale[2] = {1.0f, 1.0f};        // negative mirrors
    float angle = 0;                      // radians about the item's centre
    u8 textureAlpha = 0;
    u8 depthTest = 0;
    u8 depthWrite = 0;
    float depth = 0;
    u32 alphaRef = 0;                     // the alpha test passes above it
    IVLPixelShader* pixelShader = nullptr;
};

} // namespace vlx
