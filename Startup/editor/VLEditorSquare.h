#pragma once
// The square handles of the 2D editors are drawn centred on a point, `size`
// pixels a side, from centre - size / 2 up to but not including that plus
// size; a click hits a handle over exactly the pixels drawn.
#include "vlx/VLTypes.h"

namespace vlx {

inline bool InSquare(const int* point, s64 centreX, s64 centreY, int size)
{
    const s64 left = centreX - size / 2, top = centreY - size / 2;
    return point[0] >= left && point[0] < left + size && point[1] >= top && point[1] < top + size;
}

} // namespace vlx
