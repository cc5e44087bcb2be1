#pragma once
// Where the glyphs of a laid-out text go: one destination point, source
// rectangle (right and bottom exclusive) and character index per shown glyph.
#include <vector>
#include "vlx/VLDraw2DParams.h"

namespace vlx {

struct VLGUITextLayout {
    static constexpr s32 kEmptyMin = 10000000;
    static constexpr s32 kEmptyMax = -10000000;

    std::vector<VLPoint2D> destinations;
    std::vector<VLRect2D> sources;
    std::vector<s32> indices;
    // {minX, minY, maxX, maxY} of every glyph, shown or clipped away.
    s32 box[4] = {kEmptyMin, kEmptyMin, kEmptyMax, kEmptyMax};
    s32 lineCount = 0;
};

} // namespace vlx
