#pragma once
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

// One directory entry of a sprite pack: a name and its rectangle on a page.
struct VLSpritePakEntry {
    std::string name;
    u32 left = 0;
    u32 top = 0;
    u32 right = 0;
    u32 bottom = 0;
    u32 page = 0;
};

} // namespace vlx
