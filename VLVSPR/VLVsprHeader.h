#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

// The header of a video sprite, its palette and where its frame table begins.
struct VLVsprHeader {
    static constexpr u32 kSize = 40;
    static constexpr u32 kPaletteSize = 1024;
    static constexpr u32 kFrameTableOffset = kSize + kPaletteSize;

    u32 version = 0;
    u32 frameCount = 0;
    u32 framesPerSecond = 0;
    u32 keyInterval = 0;
    u32 width = 0;
    u32 height = 0;
    s32 xOffset = 0;
    s32 yOffset = 0;

    // Every frame is a key frame when the interval is 0.
    bool IsKeyFrame(u32 frame) const { return keyInterval == 0 || frame % keyInterval == 0; }
    u32 KeyFrameOf(u32 frame) const { return keyInterval == 0 ? frame : frame - frame % keyInterval; }
};

} // namespace vlx
