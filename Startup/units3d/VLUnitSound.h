#pragma once
// A unit that plays one WAV or Ogg Vorbis file through the sound module
// (class "Sound"). The sound is loaded while the unit is active; it can be
// placed in 3D against the scene's active camera, which is the listener.
#include <string>
#include "units/VLUnit.h"
#include "vlx/IVLUnitSound.h"
#include "vlx/VLMath.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

class IVLSound;
class IVLSoundDevice;
class IVLUnitCamera;

class VLUnitSound : public VLUnit, public virtual IVLUnitSound {
public:
    static constexpr u64 kClassUid = 0x0060454A4DD644CCull;
    static constexpr u64 kStreamedUid = 0x00450E3B1EEADD1Cull;
    static constexpr u64 kAllowReadingUid = 0x002FC929ACB88E0Cull;
    static constexpr u64 kSoundUid = 0x00539E783A7212D4ull;
    static constexpr u64 kLoopUid = 0x005042CFCB666BD8ull;
    static constexpr u64 kAutoplayUid = 0x0007700617D63347ull;
    static constexpr u64 kVolumeUid = 0x006FE6B3EBF071F8ull;
    static constexpr u64 kAutoDisableUid = 0x006BB04ECB9F898Cull;
    static constexpr u64 kUnitNotifyUid = 0x000B18D5B8E003F0ull;
    static constexpr u64 kLengthUid = 0x005F0FBE8A37A160ull;
    static constexpr u64 kEffectsUid = 0x0046543B70E51B78ull;
    static constexpr u64 kLocatorUid = 0x0064C2DA98D1E9E4ull;
    static constexpr u64 kPanFactorUid = 0x003273B81B2C9FE8ull;
    static constexpr u64 kDopplerFactorUid = 0x002DF0AD9B2719DCull;
    static constexpr u64 kRadiusUid = 0x003C1F51CA550EFCull;
    static constexpr u64 kAttenuationFactorUid = 0x005DF0405BA842D8ull;
    static constexpr u64 kSound3DUid = 0x005F770CCD873FC4ull;
    static constexpr u64 kPositionUid = 0x0061AB2020CE2794ull;
    // Scene units per second.
    static constexpr float kSpeedOfSound = 300.0f;

    VLUnitSound() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitSound, and IVLSound for the loaded sound (1 and
    // null while none is loaded); the rest as every unit.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnitSound
    int Play() override;
    int Stop() override;
    int Pause() override;
    int SetAllowReading(bool allow) override;
    int SetVolume(float volume) override;

    // VLUnit
    void StartSwitch() override;
    int Init() override;
    int Close() override;
    int Reset() override;
    int Update(float dt) override;

    // The class's own operations, run by the change callbacks.
    virtual int Reload();
    virtual int OnStreamedChanged();
    virtual int ApplyVolume();
    virtual int ApplyEffects();
    virtual int ApplyAllowReading();

    IVLSound* Sound() const { return sound_; }
    bool IsPlayingFlag() const { return playing_; }
    void StoreLength();

private:
    // True when a sound that was playing has stopped by itself; "OnEndSound"
    // has then been raised.
    bool CheckEnd();
    void Update3D(float dt);
    // The listener: the scene's active camera, null when there is none.
    IVLUnitCamera* Listener() const;
    VLVector3 SourcePosition() const;
    // Whether the unit at `index` is still this one after a script ran.
    bool StillHere(int index, u64 generation) const;

    bool streamed_ = false;
    bool allowReading_ = false;
    std::string path_;
    bool loop_ = false;
    bool autoplay_ = false;
    float volume_ = 0.8f;
    bool autoDisable_ = false;
    IVLUnitRef* unitNotify_ = nullptr;
    float length_ = 0.0f;
    VLUnitRefArray effects_;
    IVLUnitRef* locator_ = nullptr;
    float panFactor_ = 0.4f;
    float dopplerFactor_ = 1.0f;
    float radius_ = 10.0f;
    float attenuationFactor_ = 1.0f;
    bool sound3D_ = false;
    VLVector3 position_;

    IVLSound* sound_ = nullptr;
    IVLSoundDevice* device_ = nullptr;
    float previousDistance_ = 0.0f;
    bool previousValid_ = false;
    bool playing_ = false;
    bool autoplayDone_ = false;
};

} // namespace vlx
