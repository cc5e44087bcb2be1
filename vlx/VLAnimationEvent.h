#pragma once
#include <string>
#include "VLTypes.h"

namespace vlx {

// A named moment of an animation. The events live with the shared animation,
// so every mesh that plays it passes the same ones.
struct VLAnimationEvent {
    u32 animation = 0;  // index of the animation in the mesh that added it
    std::string name;
    float time = 0;     // seconds
    u32 value = 0;      // the receiver the host chose (a unit index)
};

} // namespace vlx
