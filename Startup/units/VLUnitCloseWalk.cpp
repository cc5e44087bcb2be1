#include "VLUnitCloseWalk.h"
#include <utility>
#include "VLUnit.h"

namespace vlx {

// The frame on top is read afresh at each step: a child's close pushes its
// own frame, which may move the others.
void VLUnitCloseWalk::Run(std::size_t base)
{
    while (frames_.size() > base) {
        Frame& top = frames_.back();
        if (top.next < top.children.size()) {
            const std::size_t i = top.next++;
            top.unit->CloseChild(top.children, top.childRefs, i);
            continue;
        }
        Frame ended = std::move(top);
        frames_.pop_back();
        ended.unit->EndClose(&ended.childRefs);
    }
}

void VLUnitCloseWalk::ReleaseChild(VLUnit* child)
{
    releasing_ = child;
    child->ReleaseTableReference();
    releasing_ = nullptr;
}

bool VLUnitCloseWalk::TakeRelease(const VLUnit* unit)
{
    if (unit != releasing_) return false;
    releasing_ = nullptr;
    return true;
}

} // namespace vlx
