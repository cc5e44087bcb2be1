#pragma once
// One animation channel of a mesh unit. It owns four consecutive channels of
// the mesh object (slots): each new animation starts on the next slot and
// fades in while the slot before it fades out.
#include "vlx/VLAnimationParams.h"
#include "vlx/VLTypes.h"

namespace vlx {

struct VLMeshChannel {
    static constexpr int kSlots = 4;

    s32 slotAnimations[kSlots] = {0, 0, 0, 0};
    s32 currentSlot = 0;
    bool startPending = false;
    VLAnimationParams params;
    u32 loopsLeft = 0; // passes still to play, as the loop count: 0 endless
    float transitionInUse = 0;
    s32 slotReceivers[kSlots] = {0, 0, 0, 0};
    bool stopped = true;
    bool notifyEnd = true;
    bool interruptible = true;
    bool played = false;
    // The current slot's last pass has ended; it stops once the other slots
    // have faded out. Any stop of the slot drops it, so that it never ends
    // an animation started after it.
    bool stopDeferred = false;

    // The mesh object's channel of a slot of unit channel c.
    static int MeshChannel(int c, int slot) { return kSlots * c + slot; }
};

} // namespace vlx
