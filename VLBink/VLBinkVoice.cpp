/*
 * Runs one streamed, looping, 16-bit stereo device buffer as a ring. Open sizes the ring to
 * kRingMilliseconds at the movie's rate and empties it. Each later Feed measures how far the
 * device's play cursor has moved since the last call, then copies as many whole decoded frames as
 * fit into the free part. Play, Pause and Flush set whether the ring should run. Start is reached
 * only when playback is wanted and half the ring holds sound. writeAt_, pending_ and lastPlay_ are
 * shared by every method and reset together by Flush.
 */
#include "VLBinkVoice.h"
#include <cmath>
#include <cstring>
#include "platform/media/MediaMovie.h"
#include "vlx/IVLAudioBuffer.h"
#include "vlx/IVLAudioDevice.h"

namespace vlx {

namespace {

constexpr u32 kFrameBytes = 4; // 16-bit stereo

} // namespace

bool VLBinkVoice::Open(IVLAudioDevice* device, int sampleRate)
{
    Close();
    if (!device || sampleRate <= 0) return false;
    VLAudioBufferDesc desc;
    desc.flags = VL_AUDIO_CTRLVOLUME;
    desc.channels = 2;
    desc.sampleRate = static_cast<u32>(sampleRate);
    desc.bitsPerSample = 16;
    desc.blockAlign = kFrameBytes;
    desc.bytesPerSecond = desc.sampleRate * kFrameBytes;
    // At 44100 Hz this is 176400 bytes a second times 500 ms, which gives 88200 bytes. Dividing by
    // 4 and multiplying back rounds down to whole frames.
    desc.bytes = desc.bytesPerSecond * kRingMilliseconds / 1000 / kFrameBytes * kFrameBytes;
    desc.streamed = true;
    // Both a ring smaller than one frame and a device error fail. Clearing buffer_ makes IsOpen
    // report false after either failure.
    if (desc.bytes < kFrameBytes || device->CreateBuffer(desc, &buffer_) != 0) {
        buffer_ = nullptr;
        return false;
    }
    size_ = desc.bytes;
    Flush();
    return true;
}

void VLBinkVoice::Close()
{
    if (buffer_) {
        buffer_->Stop();
        buffer_->Release();
    }
    buffer_ = nullptr;
    playing_ = false;
}

void VLBinkVoice::Write(const u8* bytes, u32 count)
{
    void* first = nullptr;
    void* second = nullptr;
    u32 firstBytes = 0;
    u32 secondBytes = 0;
    // Feed checks buffer_ before calling this, and Write needs it. A write that wraps past the end
    // of the ring comes back in two pieces, and the source is split at firstBytes. A failed lock
    // drops the bytes without moving writeAt_ or pending_.
    if (buffer_->Lock(writeAt_, count, &first, &firstBytes, &second, &secondBytes, 0) != 0) return;
    if (first) std::memcpy(first, bytes, firstBytes);
    if (second) std::memcpy(second, bytes + firstBytes, secondBytes);
    buffer_->Unlock(first, firstBytes, second, secondBytes);
    writeAt_ = (writeAt_ + count) % size_;
    pending_ += count;
}

void VLBinkVoice::Feed(vlmedia::MediaMovie& movie)
{
    if (!buffer_) return;
    u32 play = 0;
    u32 write = 0;
    if (playing_ && buffer_->GetCurrentPosition(&play, &write) == 0) {
        // This is the distance the cursor moved, taken modulo the ring size. With size 88200, a
        // last position of 88000 and a current position of 200, the cursor has consumed 400 bytes.
        const u32 consumed = (play + size_ - lastPlay_) % size_;
        // Clamped at 0, so a cursor that runs past what was written cannot wrap the unsigned
        // count.
        pending_ = consumed < pending_ ? pending_ - consumed : 0;
        lastPlay_ = play;
    }
    // One frame of the ring stays free, so that full and empty differ.
    const u32 room = size_ - kFrameBytes > pending_ ? (size_ - kFrameBytes - pending_) / kFrameBytes : 0;
    const std::size_t frames = room < movie.QueuedSoundFrames() ? room : movie.QueuedSoundFrames();
    if (frames == 0) return;
    samples_.resize(frames * 2);
    // Only the frames that ReadSound reports are written, 4 bytes each (two s16 samples).
    const std::size_t got = movie.ReadSound(samples_.data(), frames);
    Write(reinterpret_cast<const u8*>(samples_.data()), static_cast<u32>(got * kFrameBytes));
    // The ring starts once half of it holds sound, so that the device has
    // sound queued ahead of its cursor from the start.
    if (wanted_ && !playing_ && pending_ >= size_ / 2) Start();
}

void VLBinkVoice::Start()
{
    buffer_->Play(VL_AUDIO_PLAY_LOOPING);
    playing_ = true;
}

void VLBinkVoice::Play()
{
    wanted_ = true;
    if (buffer_ && !playing_ && pending_ >= size_ / 2) Start();
}

void VLBinkVoice::Pause()
{
    wanted_ = false;
    if (!buffer_ || !playing_) return;
    buffer_->Stop();
    u32 write = 0;
    // Reading the cursor after the stop sets lastPlay_, so the first Feed after a restart measures
    // movement from where the device halted.
    buffer_->GetCurrentPosition(&lastPlay_, &write);
    playing_ = false;
}

void VLBinkVoice::Flush()
{
    if (!buffer_) return;
    if (playing_) buffer_->Stop();
    playing_ = false;
    // The device cursor and writeAt_ both return to 0, which leaves the ring empty with nothing
    // pending.
    buffer_->SetCurrentPosition(0);
    writeAt_ = 0;
    pending_ = 0;
    lastPlay_ = 0;
}

void VLBinkVoice::SetVolume(int volume)
{
    if (!buffer_) return;
    const double gain = volume / 32768.0;
    // Converts the gain to hundredths of a decibel. For volume 16384 the gain is 0.5, log10 is
    // about -0.301, and the result truncates to -602. A gain of 0 or below takes the floor of
    // -10000, and a volume above 32768 is clamped to 0.
    s32 hundredths = gain <= 0.0 ? -10000 : static_cast<s32>(2000.0 * std::log10(gain));
    if (hundredths < -10000) hundredths = -10000;
    if (hundredths > 0) hundredths = 0;
    buffer_->SetVolume(hundredths);
}

} // namespace vlx
