#pragma once
// Frames read back compared pixel by pixel with what a test computes, within
// a tolerance per channel.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlxtest {

class PixelCompare {
public:
    // Every colour channel within the tolerance.
    static bool Near(vlx::u32 a, vlx::u32 b, int tolerance)
    {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
        return true;
    }
    // Counts the pixels of the w x h block at (x0, y0) of a frame `stride`
    // pixels wide that differ from expected(x, y), relative to the block, by
    // more than the tolerance; the first few are reported.
    template <class F>
    static int Mismatches(const std::vector<vlx::u32>& frame, int stride, int x0, int y0, int w, int h,
                          int tolerance, F expected)
    {
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const vlx::u32 got = frame[std::size_t(y0 + y) * stride + x0 + x];
                if (!Near(got, expected(x, y), tolerance)) {
                    if (bad < 4)
                        ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " got " << got << " want "
                                      << expected(x, y);
                    ++bad;
                }
            }
        return bad;
    }
};

} // namespace vlxtest
