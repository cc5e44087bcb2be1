#pragma once
// The sound module made through its exports on a test core, its device on
// the loopback device, its streamed sounds' workers on the lock-step clock.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "LockstepThreads.h"
#include "SoundHost.h"
#include "platform/audio/AudioOutput.h"
#include "support/FakeCore.h"
#include "support/MemoryFileSystem.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLSound.h"

namespace soundtest {

class SoundModuleFixture : public ::testing::Test {
protected:
    static constexpr unsigned kRate = vlaudio::kLoopbackRate;

    void SetUp() override { Start(vlaudio::AudioOutput::Loopback); }
    void TearDown() override;

    // DllCreateModule and Init 0 to 3.
    void Start(vlaudio::AudioOutput output);
    // Release 3 and DllCloseModule.
    void Stop();

    // A sound from a file put into the file system under `name`; null when it does not load.
    vlx::IVLSound* Load(const std::string& name, const std::string& bytes, bool stream);
    // Mixes `frames` frames and returns them as interleaved stereo.
    std::vector<int16_t> Mix(unsigned frames);
    // The buffer volume, pan and frequency a sound's last calls set.
    int BufferVolume(vlx::IVLSound* sound);
    unsigned BufferFrequency(vlx::IVLSound* sound);
    bool HasWorker(vlx::IVLSound* sound);
    bool LogHas(const std::string& line) const;

    vlxtest::MemoryFileSystem files;
    SoundHost host;
    std::vector<int16_t> mixed;
    LockstepThreads threads{kRate, [this](unsigned frames) { MixInto(frames); }};
    vlxtest::FakeCore core;
    vlx::IVLModuleExt* module = nullptr;
    std::vector<vlx::IVLSound*> sounds; // released by TearDown

private:
    void MixInto(unsigned frames);
};

} // namespace soundtest
