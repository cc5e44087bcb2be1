#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The face of a "Bink" unit's module object through which other modules (the
// game's movie warps) drive the movie.
class IVLBink : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLBink;

    virtual int Play() = 0;
    // Rewinds a playing movie; the frame counter is 0 afterwards in any case.
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    // The unit that receives the start and end events (-1: the unit itself).
    virtual int SetNotifyUnit(int unitIndex) = 0;

protected:
    ~IVLBink() = default;
};

} // namespace vlx
