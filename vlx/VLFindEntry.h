#pragma once
#include <string>
#include "VLFileTime.h"

namespace vlx {

enum VLFileAttribute : u32 { VL_FILE_READONLY = 1, VL_FILE_DIRECTORY = 2 };

// One match of an IVLFile search.
struct VLFindEntry {
    std::string name;
    u32 attributes = 0;
    VLFileTime lastWrite;
    u32 size = 0;
};

} // namespace vlx
