#pragma once
#include "VLTypes.h"

namespace vlx {

// Video memory in bytes, filled by IVLGraphicDevice::GetVideoMemory. Local
// memory is the card's own; non-local memory is system memory the card
// reaches over its bus.
struct VLVideoMemory {
    u32 localTotal = 0;
    u32 localFree = 0;
    u32 nonLocalTotal = 0;
    u32 nonLocalFree = 0;
};

} // namespace vlx
