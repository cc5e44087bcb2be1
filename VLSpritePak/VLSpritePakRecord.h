#pragma once
#include <memory>
#include <string>
#include "VLSpritePakHeader.h"
#include "VLSpritePakPageSet.h"

namespace vlx {

// One listed sprite pack: where its pages are, and while any of its sprites is
// open, the pages loaded last (earlier ones live on in the handles that hold
// them). A pack whose pages could not be loaded stays failed until the packs
// are listed again.
struct VLSpritePakRecord {
    std::string path;
    VLSpritePakHeader header;
    int users = 0;
    u32 pageTableOffset = 0;
    std::shared_ptr<VLSpritePakPageSet> pages;
    bool failed = false;
};

} // namespace vlx
