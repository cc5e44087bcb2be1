#pragma once
// An item description as the warp units read it: the quads of a warp item
// with their pictures or movie, and the unit values it sets. Parsed from the
// XML text alone, so that it can be tested and fuzzed without a unit.
#include <string>
#include <vector>
#include "KdItemQuad.h"
#include "vlx/VLMath.h"

namespace vlx {

class KdItemDescription {
public:
    // False when the text has no root element, nests too deep or gives an
    // element too many attributes (vlx/VLXmlLimits.h); no quads then.
    bool Parse(const char* text);

    std::vector<KdItemQuad> quads;
    // From "Pos3D" when it gave all three coordinates.
    bool hasPosition = false;
    VLVector3 position;
    // From "Global": each only when it was given.
    bool hasSizeFactor = false;
    float sizeFactor = 1.0f;
    bool hasLayer = false;
    int layer = 0;
    // Why the text or an element gave no quad, one line each.
    std::vector<std::string> refusals;

    // What one description may hold: its pictures are loaded with it (those
    // of frame lists too when a sprite loads all its frames), and "nbframe"
    // is no count to trust, so the elements past these limits are passed
    // over; the quads before them stay. A frame beyond kMaxFrames drops its quad.
    static constexpr std::size_t kMaxQuads = 1024;
    static constexpr std::size_t kMaxPictures = 4096;
    // Frame map entries, of one quad and of all quads together.
    static constexpr int kMaxFrames = 100000;
};

} // namespace vlx
