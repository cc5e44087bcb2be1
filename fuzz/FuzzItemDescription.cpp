// Feeds arbitrary text to the item-description reader as a warp unit reads a
// description: zero-terminated, every element read into quads or refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Keldrin/KdItemDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    vlx::KdItemDescription description;
    description.Parse(text.c_str());
    for (const vlx::KdItemQuad& quad : description.quads) {
        if (quad.face < 0 || quad.face > 5) __builtin_trap();
        for (int index : quad.frameMap)
            if (index < -1 || index >= static_cast<int>(quad.paths.size())) __builtin_trap();
    }
    return 0;
}
