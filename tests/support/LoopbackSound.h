#pragma once
// The sound module's one device as the movie units reach it, on whatever
// device the test hands over (the loopback output, usually).
#include "vlx/IVLDSound.h"

namespace vlxtest {

class LoopbackSound : public vlx::IVLDSound {
public:
    vlx::IVLAudioDevice* device = nullptr;
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLDSound>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    vlx::IVLAudioDevice* GetDirectSound() override { return device; }
};

} // namespace vlxtest
