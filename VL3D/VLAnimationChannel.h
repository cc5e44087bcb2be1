#pragma once
#include <vector>
#include "vlx/VLMath.h"

namespace vlx {

// One numbered playback slot of a mesh. Times are frames of its animation.
struct VLAnimationChannel {
    int animation = -1;
    float time = 0;
    float previousTime = 0;
    float weight = 0;
    float targetWeight = 0;
    float weightTransition = 0;  // seconds left; 0 or -1: none running
    float speed = 0;
    float targetSpeed = 0;
    float speedTransition = 0;
    VLTransform transform;       // parent of the animation's root joints
    std::vector<u32> events;     // indices of the events passed in the last update
    bool finished = false;
    bool loop = false;
    bool active = false;
    bool timeChanged = false;
};

} // namespace vlx
