#pragma once
// The module object of one "Bink" unit: a movie played into the unit's own
// texture. Frames are decoded on a worker of their own when the machine and
// the MultiThreading setting allow, else on the main thread; the copy into
// the texture is always the main thread's. The sound goes to a voice on the
// sound module's device, read ahead of the pictures so that it starts with
// them, and is followed by silence once it has run out.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/audio/AudioStreamVoice.h"
#include "platform/media/MediaMovie.h"
#include "vlx/IVLBink.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLSoundManagerListener.h"
#include "vlx/VLUnitExternalDefaults.h"

namespace vlx {

class IVLCriticalSection;
class IVLSoundManager;
class IVLThread;
class IVLUnit;
class IVLUnitRef;
class IVLUnitSprite;

class VLBink final : public IVLExternal,
                     public VLUnitExternalDefaults,
                     public IVLSoundManagerListener,
                     public IVLBink {
public:
    enum State { kPlaying = 0, kStopped = 1, kPaused = 2 };

    // IVLUnknown: IVLUnitExternal and IVLBink.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;

    // IVLExternal
    int Attach(IVLUnknown* unit) override;
    int Detach() override;

    // IVLUnitExternal
    int OnResume() override;
    int OnSuspend() override;
    int OnReset() override;
    int PreUpdate() override;
    int PostUpdate(float dt) override;
    int OnEnabledChanged(bool active) override;

    // IVLSoundManagerListener
    void OnGlobalVolumeChanged() override { ApplyVolume(); }

    // IVLBink
    int Play() override;
    int Stop() override;
    int Pause() override;
    int SetNotifyUnit(int unitIndex) override;

    // The script method "Seek": the movie goes to a frame; the counter stays.
    void Seek(int frame);

    // Change callbacks.
    static void OnAlphaChanged(IVLUnknown* target);
    static void OnFileChanged(IVLUnknown* target);
    static void OnVolumeChanged(IVLUnknown* target);
    static void OnFrameChanged(IVLUnknown* target);

    bool IsOpen() const { return open_; }
    int GetState() const { return state_; }
    bool IsThreaded() const { return worker_ != nullptr; }
    bool IsDecoding() const { return decoding_; }
    bool HasVoice() const { return voice_.IsOpen(); }
    // The movie's own position (1-based), for tests of seeking.
    unsigned MovieFrame() const { return movie_.CurrentFrame(); }
    // The movie's volume, 32768 for full: the unit's Volume times the global one.
    int MovieVolume() const { return movieVolume_; }

    // The attribute values (the factory finds them by their offsets).
    bool alpha_ = true;
    std::string fileName_;
    bool loop_ = true;
    bool autoplay_ = true;
    u32 soundTrack_ = 0;
    IVLUnitRef* unitNotify_ = nullptr;
    float volume_ = 1.0f;
    u32 frame_ = 0;

private:
    ~VLBink() = default;

    int Open();
    void Close();
    void RequestFrame(bool wait, bool allowThread);
    static void DecodeJob(IVLThread* thread, void* data);
    void Decode();
    void CopyToTexture(bool whole);
    void ApplyVolume();
    // FeedVoice wants the lock held; FeedVoiceLocked takes it.
    void FeedVoice();
    void FeedVoiceLocked();
    void Enter();
    void Leave();

    std::atomic<int> refs_{1};
    IVLUnit* unit_ = nullptr;
    IVLUnitSprite* sprite_ = nullptr;
    IVLSoundManager* soundManager_ = nullptr;
    vlmedia::MediaMovie movie_;
    vlaudio::AudioStreamVoice voice_;
    std::vector<std::int16_t> sound_; // what moves from the movie to the voice
    std::vector<u8> picture_;         // a picture wider than the texture it goes into
    bool open_ = false;
    // Told by OnEnabledChanged, which comes after the callbacks that the
    // unit's activation runs again: a File set while the unit was disabled
    // opens nothing when it is enabled.
    bool active_ = false;
    u32 width_ = 0;
    u32 height_ = 0;
    bool started_ = false;
    bool ending_ = false; // stopped at the movie's end, its sound still playing
    std::atomic<bool> frameReady_{false};
    std::atomic<bool> decoding_{false};
    int state_ = kStopped;
    int previousState_ = kStopped;
    int movieVolume_ = 32768;
    IVLThread* worker_ = nullptr;
    IVLCriticalSection* lock_ = nullptr;
};

} // namespace vlx
