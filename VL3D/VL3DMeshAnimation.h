#pragma once
#include <vector>
#include "VL3DAnimationData.h"
#include "vlx/VLBlendshapeTargetRef.h"

namespace vlx {

// An animation as one mesh plays it: the shared data and how its tracks meet
// this mesh's joints and blendshape targets (-1: unbound).
struct VL3DMeshAnimation {
    VL3DAnimationData* data = nullptr;  // one reference
    std::vector<int> trackOfJoint;
    std::vector<int> jointOfTrack;
    std::vector<VLBlendshapeTargetRef> blendTargets;
};

} // namespace vlx
