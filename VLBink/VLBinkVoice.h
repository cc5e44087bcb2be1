#pragma once
// The sound of one movie: a ring on the sound module's audio device, fed with
// the movie's decoded PCM behind its play cursor.
#include <vector>
#include "vlx/VLTypes.h"

namespace vlmedia {
class MediaMovie;
}

namespace vlx {

class IVLAudioBuffer;
class IVLAudioDevice;

class VLBinkVoice {
public:
    // Half a second of 16-bit stereo at the movie's rate: the ring.
    static constexpr u32 kRingMilliseconds = 500;

    VLBinkVoice() = default;
    VLBinkVoice(const VLBinkVoice&) = delete;
    VLBinkVoice& operator=(const VLBinkVoice&) = delete;
    ~VLBinkVoice() { Close(); }

    // False when the device makes no ring for the rate.
    bool Open(IVLAudioDevice* device, int sampleRate);
    void Close();
    bool IsOpen() const { return buffer_ != nullptr; }

    // Moves what the movie has decoded into the free part of the ring.
    void Feed(vlmedia::MediaMovie& movie);
    // The ring plays as soon as half of it holds sound.
    void Play();
    void Pause();
    // Drops what is queued (a stop or a jump in the movie); a playing movie's
    // ring starts again with the next sound fed.
    void Flush();
    // 0..32768 for silent..full.
    void SetVolume(int volume);

private:
    void Write(const u8* bytes, u32 count);
    void Start();

    IVLAudioBuffer* buffer_ = nullptr;
    u32 size_ = 0;
    u32 writeAt_ = 0;
    u32 pending_ = 0;
    u32 lastPlay_ = 0;
    bool playing_ = false;
    bool wanted_ = false; // the movie plays: the ring starts with its first sound
    std::vector<s16> samples_;
};

} // namespace vlx
