#pragma once
#include <string>
#include <vector>
#include "VLSpritePakHeader.h"
#include "vlx/IVLTexture.h"

namespace vlx {

// One listed sprite pack: where its pages are, and while any of its sprites is
// open, its page textures and the masks built from them.
struct VLSpritePakRecord {
    std::string path;
    VLSpritePakHeader header;
    int users = 0;
    std::vector<IVLTexture*> pages;
    u32 pageTableOffset = 0;
    int maskKind = 0;
    std::vector<std::vector<u8>> masks;
};

} // namespace vlx
