#pragma once
#include "IVLUnknownRef.h"
#include "VLIds.h"

namespace vlx {

class VLUnitRefArray;

enum VLSoundState : int { VL_SOUND_STOPPED = 0, VL_SOUND_PLAYING = 1, VL_SOUND_PAUSED = 2 };

// The PCM layout a sound plays.
struct VLSoundBufferFormat {
    u32 channels = 0;
    u32 sampleRate = 0;
    u32 bitsPerSample = 0;
};

// One playable sound of the sound module, made by IVLSoundDevice::GetSound
// and released by its caller. Results are 0 for success unless a type is given.
class IVLSound : public IVLUnknownRef {
public:
    static constexpr u64 IID = VLID_IVLSound;

    virtual int Play(bool loop) = 0;
    virtual int Pause() = 0;
    // Rewinds: the next Play starts at the first byte.
    virtual int Stop() = 0;
    // attenuation: 0 full loudness to 100 silent.
    virtual int SetVolume(float attenuation) = 0;
    virtual float GetVolume() = 0;
    // -1 left to 1 right.
    virtual int SetPan(float pan) = 0;
    virtual float GetPan() = 0;
    virtual bool IsPlaying() = 0;
    // The bytes at the play position, from the copy KeepDataCopy(true) made.
    virtual int ReadPlayingData(void* destination, u32 length, u32* count) = 0;
    virtual const VLSoundBufferFormat* GetFormat() = 0;
    // References to sound-effect units; the first of each effect type is kept.
    virtual int SetEffects(const VLUnitRefArray& effects) = 0;
    virtual float GetDuration() = 0;
    virtual int KeepDataCopy(bool keep) = 0;
    // Playback rate as a factor of the file's rate.
    virtual int SetFrequency(float factor) = 0;

protected:
    virtual ~IVLSound() = default;
};

} // namespace vlx
