#pragma once
// Where a graph plays its movie's sound: the streaming thread writes it
// ahead of the picture as room frees, and runs, pauses and flushes it
// together with the picture.
#include <cstddef>
#include <cstdint>

namespace vlmedia {

class MediaAudioRenderer {
public:
    virtual ~MediaAudioRenderer() = default;
    // Main thread, before the streaming thread starts: the sound comes as
    // interleaved 16-bit stereo at this rate. False when it cannot be played:
    // the movie then plays silent.
    virtual bool SetFormat(int sampleRate) = 0;

    // The calls below come from the streaming thread only.
    // Stereo frames that Write takes now.
    virtual std::size_t Room() = 0;
    virtual void Write(const std::int16_t* samples, std::size_t frames) = 0;
    virtual void Run() = 0;
    virtual void Pause() = 0;
    // Drops what was written and not yet heard.
    virtual void Flush() = 0;
};

} // namespace vlmedia
