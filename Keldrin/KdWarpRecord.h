#pragma once
// One quad of a warp unit, built from its item description: where it lies,
// its pictures (or the hidden movie unit that feeds it) and, for areas, the
// name and kind its script events pass.
#include <string>
#include <vector>
#include "KdItemQuad.h"
#include "KdWarpVertex.h"

namespace vlx {

class IVLBink;
class IVLResourceTexture;
class IVLUnitEmbeddable;

struct KdWarpRecord {
    int type = KD_RECORD_IMAGE;
    KdWarpVertex vertices[4];
    int face = 0;
    std::vector<IVLResourceTexture*> textures;
    std::vector<std::string> paths;
    std::vector<int> frameMap;
    IVLUnitEmbeddable* binkSprite = nullptr;
    IVLBink* binkPlayer = nullptr;
    std::string name;
    std::string kind;
};

} // namespace vlx
