#pragma once
#include <string>
#include "vlx/VLMath.h"

namespace vlx {

// A joint of a mesh's skeleton. Parents come before their children, so one
// pass in index order fills the world bind matrices and depths.
struct VL3DJoint {
    std::string name;
    VLMatrix4 local;
    VLMatrix4 worldBind;  // local x parent's worldBind
    s32 parent = -1;      // -1 for a root
    u32 depth = 0;        // roots 0
};

} // namespace vlx
