#pragma once
#include "VLTypes.h"

namespace vlx {

// A request to play an animation on a channel of a mesh unit
// (IVLUnitMesh::SetAnimation, StopChannel), filled by the mesh unit's script
// methods and by cutscenes.
struct VLAnimationParams {
    s32 animation = 0;          // a negative index starts nothing and leaves the channel stopped
    u32 loop = 0;               // passes: 0 endless, 1 once, n exactly n
    s32 receiver = -1;          // unit index told "OnEndAnimation"; -1 the mesh unit
    float transition = -1.0f;   // cross-fade seconds; negative: the unit's TransitionDelay
    float speed = 1.0f;
    bool notifyEnd = true;
    bool interruptible = true;  // false: a later request waits for the end of the current pass
    bool play = true;           // false: the slot stands still and switches without cross-fade
    u32 rotationMask = 7;       // axes (1 x, 2 y, 4 z) of the carried root rotation kept
    u32 translationMask = 7;    // axes of the carried root translation kept
    bool applyTransform = true; // at the switch the channel's transform moves the unit itself
};

} // namespace vlx
