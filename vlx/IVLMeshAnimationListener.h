#pragma once
#include "VLIds.h"
#include "VLTypes.h"

namespace vlx {

// What a mesh unit's module object may ask to hear of its animations: each
// start and end on a channel (reason as for "OnEndAnimation").
class IVLMeshAnimationListener {
public:
    static constexpr u64 IID = VLID_IVLMeshAnimationListener;

    virtual int OnAnimationStarted(int channel, int animation) = 0;
    virtual int OnAnimationEnded(int channel, int animation, int reason) = 0;

protected:
    ~IVLMeshAnimationListener() = default;
};

} // namespace vlx
