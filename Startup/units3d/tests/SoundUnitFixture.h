#pragma once
// Sound units in the 3D units' fixture, playing through the sound module made
// from its sources on the loopback device: what the units play is mixed and
// measured per channel. The active camera is the listener.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include "Units3DFixture.h"
#include "VLDSound/tests/WavBuilder.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/tests/SoundSignal.h"
#include "units3d/VLUnitSound.h"
#include "units3d/VLUnitSoundRegistration.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLSound.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/VLModuleCreateInfo.h"

// The sound module's two exports, built into the test from its sources.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace vlxtest {

class SoundUnitFixture : public Units3DFixture {
protected:
    static constexpr unsigned kRate = vlaudio::kLoopbackRate;
    static constexpr double kAmplitude = 8000.0;

    void SetUp() override
    {
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Loopback);
        vlx::RegisterSoundUnits();
        Units3DFixture::SetUp();
        core.Add(factory);
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        module = DllCreateModule(&info);
        ASSERT_NE(module, nullptr);
        for (int stage = 0; stage <= 3; ++stage) ASSERT_EQ(module->Init(stage), 0);
        core.Add(module);
        ASSERT_NE(vlx::QueryInterfaceT<vlx::IVLSoundDevice>(module), nullptr) << "the loopback device opened";
        soundClass = ClassIndex("Sound");
    }
    void TearDown() override
    {
        Units3DFixture::TearDown();
        if (module) module->Release(3);
        DllCloseModule();
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Default);
    }

    // A mono 16-bit WAV of the PCM in the test folder; its engine path.
    std::string WriteWav(const std::string& name, const std::string& pcm)
    {
        soundtest::WavFields fields;
        fields.rate = kRate;
        fields.data = pcm;
        dir.Write(name, soundtest::BuildWav(fields));
        return Engine(name);
    }
    // A 441 Hz sine of the given length.
    std::string WriteSine(const std::string& name, double seconds, double hz = 441.0)
    {
        return WriteWav(name, soundtest::Sine16(unsigned(seconds * kRate), 1, hz, kRate, kAmplitude));
    }
    // An active Sound unit with the attributes set in order.
    vlx::VLUnitSound* MakeSound(const std::vector<std::pair<std::string, std::string>>& attributes,
                                const std::string& name = "S")
    {
        vlx::VLUnitSound* sound = Make<vlx::VLUnitSound>(soundClass, name);
        if (!sound) return nullptr;
        for (const auto& a : attributes) Set(sound, a.first, a.second);
        return sound;
    }
    // Mixes `frames` frames of interleaved stereo.
    std::vector<int16_t> Mix(unsigned frames)
    {
        std::vector<int16_t> out(frames * 2);
        EXPECT_TRUE(vlaudio::RenderLoopback(out.data(), frames));
        return out;
    }
    // The level a channel has when the buffer's volume is -100 x attenuation
    // hundredths of a decibel, as the device truncates it.
    static double LevelAt(double attenuation)
    {
        const double mb = std::trunc(-100.0 * attenuation);
        return mb <= -10000 ? 0.0 : kAmplitude / std::sqrt(2.0) * std::pow(10.0, mb / 2000.0);
    }

    vlx::IVLModuleExt* module = nullptr;
    int soundClass = -1;
};

} // namespace vlxtest
