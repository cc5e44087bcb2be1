#pragma once
// What an animation file holds, as the generator writes it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vlgen {

struct VLGenAnimation {
    struct JointTrack {
        std::string joint;
        std::vector<std::uint32_t> rotationFrames;
        std::vector<std::array<float, 4>> rotations;  // x, y, z, w
        std::vector<std::uint32_t> scaleFrames;
        std::vector<std::array<float, 3>> scales;
        std::vector<std::uint32_t> translationFrames;
        std::vector<std::array<float, 3>> translations;
    };
    struct BlendTrack {
        std::string target;
        std::vector<float> weights;
        std::vector<std::uint32_t> frames;
    };

    std::uint32_t framesPerSecond = 30;
    std::uint32_t length = 30;
    float rootRotation[4] = {0, 0, 0, 1};
    float rootTranslation[3] = {0, 0, 0};
    float rootScale[3] = {1, 1, 1};
    std::uint32_t rootFlags = 0;
    std::vector<JointTrack> jointTracks;
    std::vector<BlendTrack> blendTracks;
};

// Animation files of version 0x20000 (flat, tracks at 64), 0x10609 (root
// block, tracks at 60), 0x10607 (blend track count), 0x10606 (track type
// words) and earlier (no type words, joint tracks only), in one chunk.
class VLGenAnimationWriter {
public:
    static std::vector<std::uint8_t> Write(const VLGenAnimation& animation, std::uint32_t version);
};

} // namespace vlgen
