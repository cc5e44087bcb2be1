#pragma once
#include <memory>
#include "VLSpritePakPageSet.h"
#include "VLSpritePakValue.h"

namespace vlx {

// An opened sprite: its directory value, the pages it was opened on (held
// until the handle closes) with what it needs of its pack's header, and the
// listing its pack index belongs to.
struct VLSpritePakHandle {
    VLSpritePakValue value;
    std::shared_ptr<VLSpritePakPageSet> pages;
    bool hasAlpha = false;
    u32 rowLength = 0; // of its page, in pixels
    u32 listing = 0;
};

} // namespace vlx
