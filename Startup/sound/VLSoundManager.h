#pragma once
// The sound manager: the global volume of the game, sent to the sound device
// as its master attenuation and to the listeners that play sound of their own.
#include <vector>
#include "vlx/IVLModule.h"
#include "vlx/IVLSoundManager.h"
#include "vlx/Singleton.h"
#include "vlx/VLLuaLibrary.h"

namespace vlx {

class IVLSoundDevice;

class VLSoundManager : public IVLModule, public VLLuaLibrary, public IVLSoundManager, public Singleton<VLSoundManager> {
public:
    VLSoundManager() = default;
    ~VLSoundManager() override = default;

    // IVLUnknown: answers IVLSoundManager only.
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override { return 0; }
    int Update(float dt) override { return 0; }

    // VLLuaLibrary ("VLSoundManager")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // IVLSoundManager
    int AddListener(IVLSoundManagerListener* listener) override;
    int RemoveListener(IVLSoundManagerListener* listener) override;
    float GetGlobalVolume() override { return globalVolume_; }

    // Stores the volume unchecked (the script library clamps it first), sets
    // the device's master attenuation and tells every listener in order.
    int SetGlobalVolume(float volume);

    // 0 at full volume, 100 (silent) at or below 0.01: -50 x log10(v).
    static float VolumeToAttenuation(float volume);

private:
    IVLSoundDevice* soundDevice_ = nullptr;
    std::vector<IVLSoundManagerListener*> listeners_;
    float globalVolume_ = 1.0f;
};

} // namespace vlx
