#pragma once
#include <string>
#include <vector>
#include "vlx/IVLAudioDevice.h"
#include "vlx/IVLDSound.h"
#include "vlx/IVLResourceProducer.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLDSound;

// The device object: owns the process's audio device, produces sounds for
// the resource manager and keeps the list of live sounds.
class VLDSoundManager : public IVLSoundDevice, public IVLResourceProducer, public IVLDSound,
                        public Singleton<VLDSoundManager> {
public:
    VLDSoundManager() = default;
    ~VLDSoundManager() override;

    // Answers nothing until the device is ready.
    int QueryInterface(const u64* id, void** out) override;

    int GetSound(const std::string& name, IVLSound** out, bool stream) override;
    int SetMasterVolume(float attenuation) override;

    bool NeedsReload(IVLResource*) override { return false; }
    int Produce(const std::string& path, IVLResourceReader* reader, IVLResource** out, bool* managed,
                u32* size) override;

    IVLAudioDevice* GetDirectSound() override { return device_; }

    // 0, or 1 after the error was logged.
    int CreateDevice();
    void ReleaseDevice();
    int ReportError(const std::string& text, int code);
    void RemoveSound(VLDSound* sound);
    void UpdateSounds(float dt);

    float MasterAttenuation() const { return masterAttenuation_; }
    const VLAudioCaps& Caps() const { return caps_; }
    const std::vector<VLDSound*>& Sounds() const { return sounds_; }

private:
    std::vector<VLDSound*> sounds_; // not owned
    IVLAudioDevice* device_ = nullptr;
    VLAudioCaps caps_;
    bool staticNext_ = true;
    float masterAttenuation_ = 0.0f;
    bool ready_ = false;
};

} // namespace vlx
