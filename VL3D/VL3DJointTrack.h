#pragma once
#include <string>
#include <vector>
#include "vlx/VLMath.h"

namespace vlx {

// The keys of one joint in an animation, each list with its own frames.
struct VL3DJointTrack {
    std::string jointName;
    std::vector<u32> rotationFrames;
    std::vector<VLQuaternion> rotations;
    std::vector<u32> scaleFrames;
    std::vector<VLVector3> scales;
    std::vector<u32> translationFrames;
    std::vector<VLVector3> translations;
};

} // namespace vlx
