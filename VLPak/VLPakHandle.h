#pragma once
#include <memory>
#include "VLPakRecord.h"
#include "vlx/IVLFile.h"

namespace vlx {

// A handle of the module's IVLFile: an entry of a pack, read through the pack
// file that the handle opened below, or a file of the file system below (no
// pack) whose handle it wraps.
struct VLPakHandle {
    std::shared_ptr<VLPakRecord> pack;
    const VLPakEntry* entry = nullptr;
    u32 position = 0;
    VLFileHandle below = nullptr;
};

} // namespace vlx
