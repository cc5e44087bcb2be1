#pragma once
#include <atomic>
#include <string>
#include <vector>
#include "vlx/IVLResource.h"
#include "vlx/IVLSound.h"
#include "vlx/IVLSoundReader.h"

namespace vlx {

class IVLAudioBuffer;
class IVLCriticalSection;
class IVLThread;
class VLDSoundFX;

// One playable sound: a buffer filled from a sound reader. A sound whose PCM
// fits its buffer is static; a longer one keeps its reader and a worker thread
// of its own refills a ring behind the play cursor, under the sound's lock.
class VLDSound : public IVLSound, public IVLResource {
public:
    static constexpr u32 kNotFilled = 0xFFFFFFFFu;

    VLDSound() = default;

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override;
    int Release() override;

    int Play(bool loop) override;
    int Pause() override;
    int Stop() override;
    int SetVolume(float attenuation) override;
    float GetVolume() override { return attenuation_; }
    int SetPan(float pan) override;
    float GetPan() override { return pan_; }
    bool IsPlaying() override;
    int ReadPlayingData(void* destination, u32 length, u32* count) override;
    const VLSoundBufferFormat* GetFormat() override { return &bufferFormat_; }
    int SetEffects(const VLUnitRefArray& effects) override;
    float GetDuration() override;
    int KeepDataCopy(bool keep) override;
    int SetFrequency(float factor) override;
    virtual int AttachReader(IVLSoundReader* reader, VLReaderHandle handle);

    int Unload() override { return 0; }
    int GetIndex() override { return 0; }
    int SetIndex(int) override { return 0; }
    int GetType() override { return 1; }
    bool IsManaged() override { return false; }
    void* GetData() override { return &name_; }
    int Restore() override { return 0; }
    bool TakeRestoredFlag() override { return false; }

    // `isStatic` on entry: the whole sound must sit in the buffer; on return,
    // whether it does.
    int CreateBuffer(const std::string& name, u32 channels, u32 rate, u32 bits, u32 total, bool* isStatic);
    int Update(float dt);
    int ReapplyEffect(VLDSoundFX* effect);
    int RemoveEffect(VLDSoundFX* effect);

    bool IsStatic() const { return static_; }
    bool HasWorker() const { return thread_ != nullptr; }
    IVLAudioBuffer* Buffer() const { return buffer_; }
    const std::vector<VLDSoundFX*>& Effects() const { return effects_; }

protected:
    ~VLDSound() override;

private:
    void Destroy();
    bool LockRefillRegion(u32* offset, u32* length);
    // False when no region could be locked.
    bool Refill();
    void RebuildEffectChain();
    void Enter();
    void Leave();
    bool BufferPlays();
    static void StreamThreadMain(IVLThread* thread, void* data);

    std::atomic<int> refs_{1};
    IVLAudioBuffer* buffer_ = nullptr;
    void* lockFirst_ = nullptr;
    void* lockSecond_ = nullptr;
    u32 lockFirstBytes_ = 0;
    u32 lockSecondBytes_ = 0;
    u32 bufferSize_ = 0;
    u32 writeOffset_ = kNotFilled;
    u32 bytesRead_ = 0;
    std::atomic<u32> bytesPlayed_{0};
    u32 totalBytes_ = 0;
    u32 baseRate_ = 0;
    float attenuation_ = 0.95f;
    float pan_ = 0.0f;
    std::atomic<int> state_{VL_SOUND_STOPPED};
    IVLSoundReader* reader_ = nullptr;
    VLReaderHandle handle_ = nullptr;
    VLSoundStreamFormat streamFormat_;
    VLSoundBufferFormat bufferFormat_;
    std::vector<VLDSoundFX*> effects_;
    bool locked_ = false;
    bool static_ = false;
    std::atomic<bool> loop_{false};
    std::string name_;
    std::vector<u8> dataCopy_;
    u32 dataCopySize_ = 0;
    IVLThread* thread_ = nullptr;
    IVLCriticalSection* lock_ = nullptr;
    std::atomic<bool> stop_{false};
};

} // namespace vlx
