#pragma once
// The engine's 15-bit pseudo-random sequence: a 32-bit linear congruential
// generator yielding 0-32767. Header-only so that the host and the modules draw
// the same sequence from the same seed, each from a state of its own.
#include "VLTypes.h"

namespace vlx {

class VLRandomSequence {
public:
    static constexpr u32 kMax = 32767;

    explicit VLRandomSequence(u32 seed = 1) : state_(seed) {}

    void Seed(u32 seed) { state_ = seed; }

    u32 Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & kMax;
    }

private:
    u32 state_;
};

} // namespace vlx
