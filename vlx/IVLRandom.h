#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// Pseudo-random integers from the calling thread's generator.
class IVLRandom : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLRandom;

    // The next draw modulo n: 0 to n - 1. Draws never exceed 32767.
    virtual u32 Random(u32 n) = 0;
    virtual ~IVLRandom() = default;
};

} // namespace vlx
