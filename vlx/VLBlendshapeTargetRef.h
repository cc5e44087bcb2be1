#pragma once
#include "VLTypes.h"

namespace vlx {

// One target of one blendshape of a mesh; -1, -1 names none.
struct VLBlendshapeTargetRef {
    s32 blendshape = -1;
    s32 target = -1;
};

} // namespace vlx
