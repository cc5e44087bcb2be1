#pragma once
// The closes under way, as one stack of units walking their Children lists.
// A unit's children close one after the other, each whole (its own children
// first, then the rest of its close) before the next, and then the unit ends
// its own close: the order of a walk by recursion. A child's close started
// by the walk's own release of it becomes the walk's next step instead of a
// call below it, so that a hierarchy of any depth closes in bounded call
// stack. Any other close (a script's, an event's, one a release raises on
// the way) runs whole before it returns, on the same stack above the frames
// already there.
#include <cstddef>
#include <vector>
#include "vlx/VLTypes.h"
#include "vlx/VLUnitRefList.h"

namespace vlx {

class IVLUnitRef;
class VLUnit;

class VLUnitCloseWalk {
public:
    struct Frame {
        VLUnit* unit;
        // The unit's children by index, as its Children list held them when
        // its close began; each is looked up again at its turn.
        std::vector<s32> children;
        // The references of that list, released at the end of the unit's close.
        VLUnitRefList childRefs;
        std::size_t next = 0;
    };

    std::size_t Depth() const { return frames_.size(); }
    void Push(Frame frame) { frames_.push_back(std::move(frame)); }
    // Walks the frames above `base` until each has ended its close.
    void Run(std::size_t base);
    // Releases the walk's reference on the child: a close it starts joins
    // the walk.
    void ReleaseChild(VLUnit* child);
    // True, once, for the child the walk is releasing: its close joins the
    // walk. Asked by the unit as its last reference goes, before any script
    // runs, so that no close a script starts on the way takes the mark.
    bool TakeRelease(const VLUnit* unit);

private:
    std::vector<Frame> frames_;
    const VLUnit* releasing_ = nullptr;
};

} // namespace vlx
