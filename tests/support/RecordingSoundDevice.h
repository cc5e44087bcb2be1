#pragma once
// A sound device that records every master volume it is given.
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
    int SetMasterVolume(float attenuation) override
    {
        attenuations.push_back(attenuation);
        return 0;
    }
};

} // namespace vlxtest
