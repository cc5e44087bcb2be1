// Feeds arbitrary bytes to the blendshape file parser.
#include <cstddef>
#include <cstdint>
#include "VL3D/VL3DBlendshapeData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vlx::VL3DBlendshapeData blendshape;
    blendshape.Parse(data, size);
    return 0;
}
