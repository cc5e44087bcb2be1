#pragma once
// Writes small movies with FFmpeg's encoders: every picture painted by a
// function of (x, y, frame), and sound tracks of sine tones. What a test
// decodes can then be compared with what was painted.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vlxtools {

class MovieWriter {
public:
    // A sound track: channel c plays frequency × (c + 1) Hz at the amplitude.
    struct Tone {
        int frequency = 440;
        int sampleRate = 8000;
        int channels = 2;
        int amplitude = 12000;
    };
    struct Spec {
        std::string container = "matroska"; // the muxer's name: matroska, avi, nut, mov
        std::string videoCodec = "ffv1";     // the encoder's name: ffv1, mpeg4, rawvideo, qtrle
        int width = 32;
        int height = 24;
        int framesPerSecond = 10;
        int frames = 10;
        int keyFrameInterval = 1; // for the codecs that have difference frames
        bool alpha = false;       // keep the painted alpha (an encoder with an alpha format)
        // 0xAARRGGBB of a pixel; by default each frame is one solid colour, SolidColour(frame).
        std::function<std::uint32_t(int x, int y, int frame)> pixel;
        std::vector<Tone> tones;
    };

    // Empty on success, else what failed.
    static std::string Write(const Spec& spec, const std::string& nativePath);

    // The colours of the default pictures: far apart, so that a lossy codec
    // still shows which frame it is.
    static std::uint32_t SolidColour(int frame);
    // The sample a tone's channel has at a sample index.
    static std::int16_t ToneSample(const Tone& tone, int channel, long index);
};

} // namespace vlxtools
