// Feeds arbitrary bytes to the animation file parser.
#include <cstddef>
#include <cstdint>
#include "VL3D/VL3DAnimationData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vlx::VL3DAnimationData animation;
    animation.Parse(data, size);
    return 0;
}
