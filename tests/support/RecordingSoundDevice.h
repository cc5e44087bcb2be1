#pragma once
// A sound device that records every master volume it is given.
#include <string>
#include <vector>
#include "vlx/IVLSoundDevice.h"

namespace vlxtest {

class RecordingSoundDevice : public vlx::IVLSoundDevice {
public:
    std::vector<float> attenuations;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLSoundDevice>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int GetSound(const std::string&, vlx::IVLSound** out, bool) override
    {
        *out = nullptr;
        return 1;
    }
    int SetMasterVolume(float attenuation) override
    {
        attenuations.push_back(attenuation);
        return 0;
    }
};

} // namespace vlxtest
