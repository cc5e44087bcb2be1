// Feeds arbitrary bytes to the blendshape file parser, then checks every
// target it read against a subset of the sample cube's 24 vertices.
#include <cstddef>
#include <cstdint>
#include "VL3D/VL3DBlendshapeData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vlx::VL3DBlendshapeData blendshape;
    if (blendshape.Parse(data, size)) return 0;
    for (const vlx::VL3DBlendshapeTarget& target : blendshape.targets) target.FitsVertexCount(24);
    return 0;
}
