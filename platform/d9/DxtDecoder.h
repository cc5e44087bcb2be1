#pragma once
#include <cstddef>
#include "D9Types.h"

namespace d9 {

// Decodes DXT1 to DXT5 blocks into 32-bit pixels, bytes B, G, R, A (a
// D3DCOLOR in memory). The GL backend samples through it when the driver has
// no s3tc support, and the tests take it as the reference of GPU sampling.
class DxtDecoder {
public:
    // Decodes a width x height image whose blocks lie row after row,
    // blockPitch bytes apart, into out (outPitch bytes per row). False when the
    // format is not DXT or a size does not fit.
    static bool Decode(Format format, const unsigned char* blocks, std::size_t blockPitch, std::size_t blocksSize,
                       unsigned width, unsigned height, unsigned char* out, std::size_t outPitch);
    // The 4 x 4 pixels of one block, row by row, 64 bytes B, G, R, A.
    static void DecodeBlock(Format format, const unsigned char* block, unsigned char out[64]);

private:
    static void DecodeColours(const unsigned char* block, bool threeColourMode, unsigned char out[64]);
    static void DecodeExplicitAlpha(const unsigned char* block, unsigned char out[64]);
    static void DecodeInterpolatedAlpha(const unsigned char* block, unsigned char out[64]);
};

} // namespace d9
