#pragma once
// The lip-sync level of a stretch of PCM: how loud the next 100 ms of a
// playing sound are, 0..1.
#include "vlx/IVLSound.h"

namespace vlx {

class KdSpeakingLevel {
public:
    // The bytes of 100 ms of the format.
    static u32 WindowBytes(const VLSoundBufferFormat& format);
    // The bytes of 100 ms, at most the bytes a sound of that duration holds;
    // 0 when the format and the duration do not give a finite size.
    static u32 WindowBytes(const VLSoundBufferFormat& format, float duration);
    // 8 bits: the mean of the unsigned bytes over 255 (silence, 128, reads
    // about 0.5); 16 bits: the mean magnitude over 16383 per byte pair; other
    // sizes and empty data 0. At most 1.
    static float Level(const VLSoundBufferFormat& format, const u8* data, u32 count);
};

} // namespace vlx
