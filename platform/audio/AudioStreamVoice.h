#pragma once
// The sound of one movie: a ring on the sound module's audio device, written
// with the movie's decoded 16-bit stereo PCM behind its play cursor. It starts
// playing once it is wanted and half of it holds sound, so that the device
// has sound queued ahead of its cursor from the start.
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
    void Play();
    void Pause();
    // Drops what is queued (a stop or a jump in the movie); a wanted ring
    // starts again once it is half written anew.
    void Flush();
    // 0..32768 for silent..full.
    void SetVolume(int volume);

private:
    void Start();

    vlx::IVLAudioBuffer* buffer_ = nullptr;
    vlx::u32 size_ = 0;
    vlx::u32 writeAt_ = 0;
    vlx::u32 pending_ = 0;
    vlx::u32 lastPlay_ = 0;
    bool playing_ = false;
    bool wanted_ = false; // the movie plays: the ring starts once it holds enough
};

} // namespace vlaudio
