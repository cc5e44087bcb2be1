#pragma once
#include "VLTypes.h"

namespace vlx {

// A 2D point or size.
template <class T>
struct VL2DTempl {
    T x = 0;
    T y = 0;

    bool operator==(const VL2DTempl& other) const { return x == other.x && y == other.y; }
    bool operator!=(const VL2DTempl& other) const { return !(*this == other); }
};

typedef VL2DTempl<s32> VLPos2D;

} // namespace vlx
