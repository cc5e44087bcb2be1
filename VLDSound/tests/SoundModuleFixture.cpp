/*
 * Drives the real module through its two exports. Start picks the audio output, adds the host,
 * threads and files services to the core, creates the module and runs Init stages 0 to 3. Load
 * stores a file's bytes and asks the device for a sound, keeping it so that Stop releases it
 * before the module closes. Mix advances the fake threads and returns what was appended to `mixed`
 * meanwhile.
 */
#include "SoundModuleFixture.h"
#include "VLDSound.h"
#include "vlx/IVLAudioBuffer.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/VLModuleCreateInfo.h"

// The module's two exports, built into the test from its sources.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace soundtest {

using namespace vlx;

void SoundModuleFixture::Start(vlaudio::AudioOutput output)
{
    vlaudio::SetAudioOutput(output);
    core.Add(&host);
    core.Add(&threads);
    core.Add(&files);
    const VLModuleCreateInfo info{&core, nullptr};
    module = DllCreateModule(&info);
    ASSERT_NE(module, nullptr);
    // Every stage must return 0, even when no device opens; NoDeviceTest relies on this.
    for (int stage = 0; stage <= 3; ++stage) ASSERT_EQ(module->Init(stage), 0);
}

void SoundModuleFixture::Stop()
{
    for (IVLSound* sound : sounds) sound->Release();
    sounds.clear();
    // Stop may run twice, from a test and again from TearDown. The second run skips Release
    // because module is null, but still calls DllCloseModule.
    if (module) module->Release(3);
    DllCloseModule();
    module = nullptr;
}

void SoundModuleFixture::TearDown()
{
    Stop();
    vlaudio::SetAudioOutput(vlaudio::AudioOutput::Default);
}

IVLSound* SoundModuleFixture::Load(const std::string& name, const std::string& bytes, bool stream)
{
    files.files[name] = bytes;
    IVLSoundDevice* device = QueryInterfaceT<IVLSoundDevice>(module);
    if (!device) return nullptr;
    IVLSound* sound = nullptr;
    if (device->GetSound(name, &sound, stream) != 0) return nullptr;
    sounds.push_back(sound);
    return sound;
}

void SoundModuleFixture::MixInto(unsigned frames)
{
    const size_t at = mixed.size();
    // Two int16 samples per frame: stereo, interleaved.
    mixed.resize(at + frames * 2);
    ASSERT_TRUE(vlaudio::RenderLoopback(mixed.data() + at, frames));
}

std::vector<int16_t> SoundModuleFixture::Mix(unsigned frames)
{
    const size_t at = mixed.size();
    threads.Advance(frames);
    return std::vector<int16_t>(mixed.begin() + static_cast<long>(at), mixed.end());
}

int SoundModuleFixture::BufferVolume(IVLSound* sound)
{
    // Starts at 1 so that a GetVolume that writes nothing is not taken for a real attenuation,
    // which is never positive.
    s32 volume = 1;
    static_cast<VLDSound*>(sound)->Buffer()->GetVolume(&volume);
    return volume;
}

unsigned SoundModuleFixture::BufferFrequency(IVLSound* sound)
{
    u32 hz = 0;
    static_cast<VLDSound*>(sound)->Buffer()->GetFrequency(&hz);
    return hz;
}

bool SoundModuleFixture::HasWorker(IVLSound* sound) { return static_cast<VLDSound*>(sound)->HasWorker(); }

bool SoundModuleFixture::LogHas(const std::string& line) const
{
    for (const std::string& l : host.lines)
        if (l == line) return true;
    return false;
}

} // namespace soundtest
