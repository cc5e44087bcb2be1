// Feeds arbitrary bytes to the media layer as a movie held in memory: the
// container's open, decoding and conversion of the first pictures, their sound
// (also read ahead of them), a jump back into the movie and the wrap to its start.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/media/MediaManualClock.h"
#include "platform/media/MediaMemorySource.h"
#include "platform/media/MediaMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vlmedia;
    // Enough pictures to pass a key frame and a seek, few enough to stay fast.
    constexpr int kMaxFrames = 12;
    MediaManualClock clock;
    MediaMovie movie;
    MediaMovie::Options options;
    options.alpha = true;
    options.singleThreaded = true;
    if (movie.Open(std::make_unique<MediaMemorySource>(data, size), options, &clock) != 0) return 0;
    std::vector<std::uint8_t> picture(static_cast<size_t>(movie.Width()) * movie.Height() * 4);
    std::vector<std::int16_t> sound(2 * 4096);
    for (int k = 0; k < kMaxFrames; ++k) {
        movie.FillSound(k % 2 ? 4096 : 0);
        if (movie.DoFrame()) movie.CopyToBuffer(picture.data(), static_cast<long>(movie.Width()) * 4, movie.Height(),
                                                MediaPixelFormat::Bgra32);
        while (movie.ReadSound(sound.data(), 4096) > 0) {
        }
        if (movie.NextFrame()) break;
    }
    movie.Goto(2);
    if (movie.DoFrame()) movie.CopyToBuffer(picture.data(), static_cast<long>(movie.Width()) * 3, movie.Height(),
                                            MediaPixelFormat::Bgr24);
    movie.Goto(0);
    movie.DoFrame();
    return 0;
}
