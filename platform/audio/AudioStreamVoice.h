#pragma once
// The sound of one movie: a ring on the sound module's audio device, written
// with the movie's decoded 16-bit stereo PCM behind its play cursor. It starts
// playing once it is wanted and half of it is written, so that the device
// has sound queued ahead of its cursor from the start.
//
// A looping ring that nobody writes plays its old sound again: once the
// movie's sound has run out, the writer fills the ring with silence, which
// also lets the device play the last part of the sound.
#include <cstddef>
#include <cstdint>
#include "vlx/VLTypes.h"

namespace vlx {
class IVLAudioBuffer;
class IVLAudioDevice;
} // namespace vlx

namespace vlaudio {

class AudioStreamVoice {
public:
    // Half a second of 16-bit stereo at the movie's rate: the ring.
    static constexpr vlx::u32 kRingMilliseconds = 500;

    AudioStreamVoice() = default;
    AudioStreamVoice(const AudioStreamVoice&) = delete;
    AudioStreamVoice& operator=(const AudioStreamVoice&) = delete;
    ~AudioStreamVoice() { Close(); }

    // False when the device makes no ring for the rate.
    bool Open(vlx::IVLAudioDevice* device, int sampleRate);
    void Close();
    bool IsOpen() const { return buffer_ != nullptr; }

    // Stereo frames that Write takes now: the part of the ring played since
    // it was last written (one frame always stays free, so that full and
    // empty differ).
    std::size_t Room();
    // At most Room() frames, interleaved left and right.
    void Write(const std::int16_t* samples, std::size_t frames);
    // At most Room() frames of silence.
    void WriteSilence(std::size_t frames);
    // True while sound written with Write is still to be played (silence
    // does not count).
    bool IsSounding();
    void Play();
    void Pause();
    // Drops what is queued (a stop or a jump in the movie); a wanted ring
    // starts again once it is half written anew.
    void Flush();
    // 0..32768 for silent..full.
    void SetVolume(int volume);

private:
    void Start();
    // Locks `frames` at the write position and has `fill(to, offset, bytes)`
    // fill each part; false when nothing was written.
    template <typename Fill>
    bool Put(std::size_t frames, Fill fill);

    vlx::IVLAudioBuffer* buffer_ = nullptr;
    vlx::u32 size_ = 0;
    vlx::u32 writeAt_ = 0;
    vlx::u32 pending_ = 0; // bytes written and not yet played
    vlx::u32 audible_ = 0; // of those, up to the end of the last sound written
    vlx::u32 lastPlay_ = 0;
    bool playing_ = false;
    bool wanted_ = false; // the movie plays: the ring starts once it holds enough
};

} // namespace vlaudio
