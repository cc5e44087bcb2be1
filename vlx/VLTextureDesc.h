#pragma once
#include "VLTypes.h"

namespace vlx {

// Texture formats of VLTextureDesc::format; any other value is 32-bit A8R8G8B8.
enum VLTextureFormat : s32 {
    VL_TEXTURE_ARGB = 0,
    VL_TEXTURE_DXT1 = 1,
    VL_TEXTURE_DXT2 = 2,
    VL_TEXTURE_DXT3 = 3,
    VL_TEXTURE_DXT4 = 4,
    VL_TEXTURE_DXT5 = 5,
};

// What IVLGraphicDevice2D::CreateTexture makes.
struct VLTextureDesc {
    s32 width = 0;          // at most 2048
    s32 height = 0;         // at most 2048
    s32 format = VL_TEXTURE_ARGB;
    u8 dynamic = 0;         // filled often from the processor (video frames)
    u8 renderTarget = 0;    // can be rendered into; gets a depth-stencil surface of its own
    u8 mipmaps = 0;         // automatic mip chain when both sizes are powers of two
};

} // namespace vlx
