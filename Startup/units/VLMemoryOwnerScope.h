#pragma once
#include "core/VLMemoryTracker.h"

namespace vlx {

// Charges the memory allocated while it lives to one unit.
class VLMemoryOwnerScope {
public:
    explicit VLMemoryOwnerScope(s32 unitIndex) { VLMemoryTracker::PushOwner(unitIndex); }
    ~VLMemoryOwnerScope() { VLMemoryTracker::PopOwner(); }
    VLMemoryOwnerScope(const VLMemoryOwnerScope&) = delete;
    VLMemoryOwnerScope& operator=(const VLMemoryOwnerScope&) = delete;
};

} // namespace vlx
