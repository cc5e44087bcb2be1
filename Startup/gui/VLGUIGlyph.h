#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

// The box of one glyph in its glyph image (the cell of a bitmap font, the
// glyph box of a TrueType glyph); right and bottom are inclusive.
struct VLGUIGlyph {
    s32 left = 0;
    s32 right = 0;
    s32 advance = 0;
    s32 top = 0;
    s32 bottom = 0;
};

} // namespace vlx
