#pragma once
#include <AL/al.h>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>
#include "AlCompressor.h"
#include "AlEffectChain.h"
#include "AlGargle.h"
#include "vlx/IVLAudioBuffer.h"
#include "vlx/IVLAudioDevice.h"

namespace vlaudio {

// One sound buffer as a voice of two mono sources, hard left and hard right,
// driven together so that they stay sample-aligned. The bytes live in memory;
// a buffer that sits whole is uploaded once as one OpenAL buffer per side, a
// streamed ring is cut into segments queued in ring order, each queued again
// only once all its bytes were rewritten (OpenAL cannot rewrite a queued buffer).
class AlAudioBuffer : public vlx::IVLAudioBuffer {
public:
    static constexpr unsigned kRingSegments = 4;

    // 0 with the buffer, or VL_AUDIO_E_BADFORMAT / VL_AUDIO_E_INVALIDPARAM.
    static int Create(const vlx::VLAudioBufferDesc& desc, AlAudioBuffer** out);
    ~AlAudioBuffer() override;

    int QueryInterface(const vlx::u64* id, void** out) override;
    int AddRef() override;
    int Release() override;

    int Lock(vlx::u32 offset, vlx::u32 bytes, void** first, vlx::u32* firstBytes, void** second,
             vlx::u32* secondBytes, vlx::u32 flags) override;
    int Unlock(void* first, vlx::u32 firstBytes, void* second, vlx::u32 secondBytes) override;
    int GetCurrentPosition(vlx::u32* play, vlx::u32* write) override;
    int SetCurrentPosition(vlx::u32 position) override;
    int Play(vlx::u32 flags) override;
    int Stop() override;
    int GetStatus(vlx::u32* status) override;
    int SetVolume(vlx::s32 volume) override;
    int GetVolume(vlx::s32* volume) override;
    int SetPan(vlx::s32 pan) override;
    int GetPan(vlx::s32* pan) override;
    int SetFrequency(vlx::u32 hz) override;
    int GetFrequency(vlx::u32* hz) override;
    int GetCaps(vlx::u32* flags) override;
    int SetFX(vlx::u32 count, const vlx::u32* effectTypes) override;
    int SetEffectParameters(vlx::u32 effectType, const float* values, vlx::u32 count) override;

private:
    explicit AlAudioBuffer(const vlx::VLAudioBufferDesc& desc);

    struct Segment {
        vlx::u32 start = 0;
        vlx::u32 bytes = 0;
        vlx::u32 rewritten = 0; // bytes written since the segment was last queued
        bool queued = false;
        ALuint left = 0;
        ALuint right = 0;
    };

    bool MakeSources();
    void ApplyGains();
    // `firstFrame`: the frame of the voice's data the segment starts at.
    void Upload(const Segment& segment, vlx::u64 firstFrame);
    // A buffer held whole is uploaded again with the compressor and the
    // gargle as they now are, at the same place and in the same state.
    void Reshape();
    // Installs the types the mixer has effects for, and switches the two
    // worked into the samples; false when the mixer had no room.
    bool InstallEffects(vlx::u32 count, const vlx::u32* types);
    vlx::u32 PlayCursor();
    void CountWrite(vlx::u32 offset, vlx::u32 bytes);
    void Pump();
    void QueueNext();
    void ResetRing();
    ALint SourceState();

    std::atomic<int> refs_{1};
    std::mutex mutex_;
    vlx::VLAudioBufferDesc desc_;
    std::vector<vlx::u8> bytes_;
    std::vector<vlx::u8> shaped_; // a segment through the compressor and the gargle
    std::vector<vlx::u8> side_;   // one channel of a segment, de-interleaved for upload
    std::vector<Segment> segments_;
    std::deque<unsigned> queue_; // segment indices from the head of the sources' queue
    unsigned nextToQueue_ = 0;
    vlx::u64 queuedFrames_ = 0; // frames queued since the ring last started from its first segment
    ALuint sources_[2] = {0, 0};
    bool playing_ = false;
    bool looping_ = false;
    vlx::s32 volume_ = 0;
    vlx::s32 pan_ = 0;
    vlx::u32 frequency_ = 0;
    AlEffectChain effects_;
    AlCompressor compressor_;
    AlGargle gargle_;
    bool gargleFirst_ = false; // the order the two were listed in
};

} // namespace vlaudio
