#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

// What the directory holds under a name, and what a handle of an opened
// sprite is: the rectangle, its page, its pack, and whether the name is one
// of the folders a sprite's name passes through.
struct VLSpritePakValue {
    u32 left = 0;
    u32 top = 0;
    u32 right = 0;
    u32 bottom = 0;
    u32 page = 0;
    u32 pack = 0;
    u8 directory = 0;
};

} // namespace vlx
