#pragma once
// Writes "VSPR" video sprites: the header, the palette, the frame table and
// the frames, each run-length coded, key frames as they are and the others as
// differences (mod 256) to the frame before.
#include <cstdint>
#include <string>
#include <vector>

namespace vlxtools {

class VsprWriter {
public:
    std::string magic = "VSPR";
    std::uint32_t version = 0x10000;
    std::uint32_t framesPerSecond = 10;
    std::uint32_t keyInterval = 1;
    std::uint32_t width = 4, height = 2;
    std::int32_t xOffset = 0, yOffset = 0;
    std::uint32_t palette[256] = {};
    // Palette indices of each frame, width x height, rows top first.
    std::vector<std::vector<std::uint8_t>> frames;
    // Frames whose record begins with this word instead of 0, by index.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> markedFrames;
    // When set, the frame count written in place of frames.size().
    std::int64_t frameCountOverride = -1;

    std::vector<std::uint8_t> Build() const;
    std::string BuildString() const;

    // Run-length code of one frame's bytes: fill runs for three or more equal
    // bytes, copy runs otherwise, the 16-bit length form past 126.
    static std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& bytes);
};

} // namespace vlxtools
