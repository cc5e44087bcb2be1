#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

// The 16 bytes at the start of a pack file, as read.
struct VLPakHeader {
    static constexpr u32 kSize = 16;
    static constexpr u32 kScrambledFlag = 1;

    u32 entryCount = 0;
    u32 directorySize = 0;
    u32 flags = 0;

    bool Scrambled() const { return (flags & kScrambledFlag) != 0; }
};

} // namespace vlx
