#pragma once
// What a blendshape file holds, as the generator writes it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vlgen {

struct VLGenBlendshape {
    struct Target {
        std::string name;
        std::string subset;
        std::vector<std::uint16_t> indices;
        std::vector<std::array<float, 6>> deltas;  // position dx, dy, dz, normal dx, dy, dz
    };
    std::vector<Target> targets;
};

class VLGenBlendshapeWriter {
public:
    static std::vector<std::uint8_t> Write(const VLGenBlendshape& blendshape, std::uint32_t version);
};

} // namespace vlgen
