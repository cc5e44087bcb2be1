#pragma once
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

// One directory record of a pack: where its data lies and the path it is known by.
struct VLPakEntry {
    u32 dataOffset = 0;
    u32 dataSize = 0;
    std::string path;
};

} // namespace vlx
