#pragma once
#include "VLTypes.h"

namespace vlx {

// A vertex layout. In memory: position (3 floats); normal (3 floats) when
// normal; colour (32-bit ARGB) when colour; each texture coordinate set
// (2 floats); blend weights (4 bytes each); blend indices (4 bytes); tangent
// (3 floats). The stride is given separately.
struct VLVertexFormat {
    s32 texCoordSets = 0;
    s32 blendWeights = 0;   // 0, 1, 2, or 3 and more
    u8 blendIndices = 0;
    u8 tangent = 0;
    u8 normal = 0;
    u8 matchFlag = 0;       // takes part in matching a standard declaration only
    u8 colour = 0;
};

inline bool operator==(const VLVertexFormat& a, const VLVertexFormat& b)
{
    return a.texCoordSets == b.texCoordSets && a.blendWeights == b.blendWeights &&
           a.blendIndices == b.blendIndices && a.tangent == b.tangent && a.normal == b.normal &&
           a.matchFlag == b.matchFlag && a.colour == b.colour;
}

} // namespace vlx
