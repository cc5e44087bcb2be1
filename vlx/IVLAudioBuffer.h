#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// Flags of Play and bits of GetStatus, as the sound module's buffers use them.
enum VLAudioPlayFlags : u32 { VL_AUDIO_PLAY_LOOPING = 0x1 };
enum VLAudioStatus : u32 { VL_AUDIO_STATUS_PLAYING = 0x1, VL_AUDIO_STATUS_LOOPING = 0x4 };
enum VLAudioLockFlags : u32 { VL_AUDIO_LOCK_ENTIREBUFFER = 0x2 };

// One secondary sound buffer: PCM bytes the caller writes between Lock and
// Unlock, played as one voice. Volume in hundredths of a decibel (-10000..0),
// pan from -10000 (left) to 10000 (right), frequency in Hz (0: the format's
// own rate). Results are 0 or a VLAudioResult code.
class IVLAudioBuffer : public IVLUnknownRef {
public:
    // The region of `bytes` from `offset`, as two parts when it wraps past
    // the end (or the whole buffer with VL_AUDIO_LOCK_ENTIREBUFFER). Unlock
    // with the same values: the bytes it names count as rewritten, which is
    // what lets a ring that plays be fed behind its play cursor.
    virtual int Lock(u32 offset, u32 bytes, void** first, u32* firstBytes, void** second, u32* secondBytes,
                     u32 flags) = 0;
    virtual int Unlock(void* first, u32 firstBytes, void* second, u32 secondBytes) = 0;
    virtual int GetCurrentPosition(u32* play, u32* write) = 0;
    virtual int SetCurrentPosition(u32 position) = 0;
    virtual int Play(u32 flags) = 0;
    // Halts the voice where it is; Play resumes from there.
    virtual int Stop() = 0;
    virtual int GetStatus(u32* status) = 0;
    virtual int SetVolume(s32 volume) = 0;
    virtual int GetVolume(s32* volume) = 0;
    virtual int SetPan(s32 pan) = 0;
    virtual int GetPan(s32* pan) = 0;
    virtual int SetFrequency(u32 hz) = 0;
    virtual int GetFrequency(u32* hz) = 0;
    // The creation flags that the buffer kept (VL_AUDIO_CTRLFX is dropped on the retry without effects).
    virtual int GetCaps(u32* flags) = 0;
    // Installs one effect per listed type (0 echo, 1 reverb, 2 chorus, 3
    // compressor, 4 distortion, 5 flanger, 6 gargle), in order, and
    // drops the effects installed before; count 0 removes them all.
    virtual int SetFX(u32 count, const u32* effectTypes) = 0;
    // The parameters of an installed effect, in the order of the sound
    // module's effect records (enumerations and flags as numbers).
    // VL_AUDIO_E_INVALIDCALL when no effect of the type is installed.
    virtual int SetEffectParameters(u32 effectType, const float* values, u32 count) = 0;
    virtual ~IVLAudioBuffer() = default;
};

} // namespace vlx
