/*
 * Keeps one streamed, looping device ring of 16-bit stereo PCM filled ahead of its play cursor.
 * Open sizes and creates the ring, and Flush zeroes its counters. Write and WriteSilence go
 * through Put, which locks at writeAt_ and adds to pending_. Room reads the cursor to take what
 * played off pending_ and audible_. Playback starts only through Start, once wanted_ is set and
 * half the ring is queued.
 */
#include "AudioStreamVoice.h"
#include <cmath>
#include <cstring>
#include "vlx/IVLAudioBuffer.h"
#include "vlx/IVLAudioDevice.h"

namespace vlaudio {

using vlx::s32;
using vlx::u32;
using vlx::u8;

namespace {

constexpr u32 kFrameBytes = 4; // 16-bit stereo

} // namespace

bool AudioStreamVoice::Open(vlx::IVLAudioDevice* device, int sampleRate)
{
    Close();
    if (!device || sampleRate <= 0) return false;
    vlx::VLAudioBufferDesc desc;
    desc.flags = vlx::VL_AUDIO_CTRLVOLUME;
    desc.channels = 2;
    desc.sampleRate = static_cast<u32>(sampleRate);
    desc.bitsPerSample = 16;
    desc.blockAlign = kFrameBytes;
    desc.bytesPerSecond = desc.sampleRate * kFrameBytes;
    // At 44100 Hz this gives 176400 bytes a second, times 500 / 1000 = 88200, then rounded down to
    // whole 4-byte frames.
    desc.bytes = desc.bytesPerSecond * kRingMilliseconds / 1000 / kFrameBytes * kFrameBytes;
    desc.streamed = true;
    // A rate so low that the ring would hold no whole frame is refused.
    if (desc.bytes < kFrameBytes || device->CreateBuffer(desc, &buffer_) != 0) {
        buffer_ = nullptr;
        return false;
    }
    size_ = desc.bytes;
    Flush();
    return true;
}

void AudioStreamVoice::Close()
{
    if (buffer_) {
        buffer_->Stop();
        buffer_->Release();
    }
    buffer_ = nullptr;
    playing_ = false;
}

std::size_t AudioStreamVoice::Room()
{
    if (!buffer_) return 0;
    u32 play = 0;
    u32 write = 0;
    if (playing_ && buffer_->GetCurrentPosition(&play, &write) == 0) {
        // Bytes the cursor moved since the last look, across the wrap: with size 88200, last 88000
        // and now 200, this gives 400.
        const u32 consumed = (play + size_ - lastPlay_) % size_;
        pending_ = consumed < pending_ ? pending_ - consumed : 0;
        audible_ = consumed < audible_ ? audible_ - consumed : 0;
        lastPlay_ = play;
    }
    // One frame always stays free: an empty 88200-byte ring gives (88196 − 0) / 4 = 22049 frames.
    return size_ - kFrameBytes > pending_ ? (size_ - kFrameBytes - pending_) / kFrameBytes : 0;
}

template <typename Fill>
bool AudioStreamVoice::Put(std::size_t frames, Fill fill)
{
    if (!buffer_ || frames == 0) return false;
    const u32 count = static_cast<u32>(frames * kFrameBytes);
    void* first = nullptr;
    void* second = nullptr;
    u32 firstBytes = 0;
    u32 secondBytes = 0;
    if (buffer_->Lock(writeAt_, count, &first, &firstBytes, &second, &secondBytes, 0) != 0) return false;
    if (first) fill(static_cast<u8*>(first), 0, firstBytes);
    // The second part continues the source at firstBytes, where the first part stopped.
    if (second) fill(static_cast<u8*>(second), firstBytes, secondBytes);
    buffer_->Unlock(first, firstBytes, second, secondBytes);
    writeAt_ = (writeAt_ + count) % size_;
    pending_ += count;
    if (wanted_ && !playing_ && pending_ >= size_ / 2) Start();
    return true;
}

void AudioStreamVoice::Write(const std::int16_t* samples, std::size_t frames)
{
    const u8* bytes = reinterpret_cast<const u8*>(samples);
    // Only real sound moves audible_ up to everything queued, so silence written later leaves it
    // behind.
    if (Put(frames, [bytes](u8* to, u32 from, u32 count) { std::memcpy(to, bytes + from, count); }))
        audible_ = pending_;
}

void AudioStreamVoice::WriteSilence(std::size_t frames)
{
    Put(frames, [](u8* to, u32, u32 count) { std::memset(to, 0, count); });
}

bool AudioStreamVoice::IsSounding()
{
    Room(); // counts what played
    return audible_ > 0;
}

void AudioStreamVoice::Start()
{
    buffer_->Play(vlx::VL_AUDIO_PLAY_LOOPING);
    playing_ = true;
}

void AudioStreamVoice::Play()
{
    wanted_ = true;
    if (buffer_ && !playing_ && pending_ >= size_ / 2) Start();
}

void AudioStreamVoice::Pause()
{
    wanted_ = false;
    if (!buffer_ || !playing_) return;
    buffer_->Stop();
    // Room only reads the cursor while playing_ is set, so it must run before playing_ is cleared.
    Room(); // counts what played up to the halt
    playing_ = false;
}

void AudioStreamVoice::Flush()
{
    if (!buffer_) return;
    if (playing_) buffer_->Stop();
    playing_ = false;
    buffer_->SetCurrentPosition(0);
    writeAt_ = 0;
    pending_ = 0;
    audible_ = 0;
    lastPlay_ = 0;
}

void AudioStreamVoice::SetVolume(int volume)
{
    if (!buffer_) return;
    const double gain = volume / 32768.0;
    // Hundredths of a decibel: 16384 gives gain 0.5 and 2000 × log10(0.5) ≈ −602. Zero or less
    // gives −10000, and anything over 32768 is clamped to 0.
    s32 hundredths = gain <= 0.0 ? -10000 : static_cast<s32>(2000.0 * std::log10(gain));
    if (hundredths < -10000) hundredths = -10000;
    if (hundredths > 0) hundredths = 0;
    buffer_->SetVolume(hundredths);
}

} // namespace vlaudio
