#pragma once
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

class IVLResource;
class IVLResourceNotifier;
class IVLResourceProducer;

// One resource of the managed table.
struct VLResourceEntry {
    IVLResource* resource = nullptr;
    IVLResourceProducer* producer = nullptr; // built it; asked again for reloads
    IVLResourceNotifier* notifier = nullptr; // given at the first load, or null
    std::string name;                        // the lower-cased path it is shared under
    std::string written;                     // the path as its first user wrote it
    u32 size = 0;                            // as the producer reported; 0 once freed
    u32 age = 0xFFFFFFFF;                    // frames since the last use
    bool loaded = false;                     // type 0 with its data loaded: may be freed
    bool freed = false;                      // data unloaded by the cache
    s32 prev = -1;
    s32 next = -1;
};

} // namespace vlx
