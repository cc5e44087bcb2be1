#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

// The header words of a sprite pack that the module keeps.
struct VLSpritePakHeader {
    static constexpr u32 kSize = 40;

    u32 pageCount = 0;
    u32 entryCount = 0;
    u32 pageWidth = 0;
    u32 pageHeight = 0;
    u32 lastPageWidth = 0;
    u32 lastPageHeight = 0;
    u32 pixelFormat = 0;

    u32 WidthOf(u32 page) const { return page + 1 == pageCount ? lastPageWidth : pageWidth; }
    u32 HeightOf(u32 page) const { return page + 1 == pageCount ? lastPageHeight : pageHeight; }
};

} // namespace vlx
