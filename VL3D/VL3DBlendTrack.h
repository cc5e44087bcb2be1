#pragma once
#include <string>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlx {

// The weight keys of one blendshape target in an animation.
struct VL3DBlendTrack {
    std::string targetName;
    std::vector<float> weights;
    std::vector<u32> frames;
};

} // namespace vlx
