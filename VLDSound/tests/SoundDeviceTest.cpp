// The module object and its device: the start-up error when no device opens,
// one new sound per request, the master volume reaching every live sound, the
// ring size setting, and a clean close.
#include <gtest/gtest.h>
#include "SoundModuleFixture.h"
#include "VLDSound.h"
#include "VLDSoundInterface.h"
#include "VLDSoundManager.h"
#include "VLDSoundOggReader.h"
#include "VLDSoundWAVReader.h"
#include "WavBuilder.h"
#include "platform/audio/tests/SoundSignal.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLDSound.h"
#include "vlx/IVLSoundDevice.h"

namespace {

using namespace vlx;
using namespace soundtest;

std::string Wav(unsigned bytes, unsigned channels = 2)
{
    WavFields fields;
    fields.channels = static_cast<uint16_t>(channels);
    fields.data = Ramp16(bytes / (2 * channels), channels);
    return BuildWav(fields);
}

class SoundDeviceTest : public SoundModuleFixture {};

class NoDeviceTest : public SoundModuleFixture {
protected:
    // Device creation fails, yet Start still asserts that every Init stage returns 0: the failure
    // is only logged and flagged.
    void SetUp() override { Start(vlaudio::AudioOutput::Unavailable); }
};

TEST_F(NoDeviceTest, LogsTheFailureSetsStartupBitAndAnswersNoDevice)
{
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0], "DSound error : DirectSound creation (HRESULT=DSERR_NODRIVER)");
    EXPECT_EQ(core.StartupErrors(), u32{VL_STARTUP_SOUND});
    for (u64 id : {IVLSoundDevice::IID, IVLDSound::IID}) {
        // out starts non-null so that the test sees it being cleared.
        void* out = &host;
        EXPECT_EQ(module->QueryInterface(&id, &out), 2);
        EXPECT_EQ(out, nullptr);
    }
    // Readers and the setting are still registered.
    ASSERT_EQ(host.readers.size(), 2u);
    // Order matters: FindReader takes the first reader that accepts an extension.
    EXPECT_EQ(host.readers[0], static_cast<IVLResourceReader*>(VLDSoundWAVReader::Instance()));
    EXPECT_EQ(host.readers[1], static_cast<IVLResourceReader*>(VLDSoundOggReader::Instance()));
    ASSERT_EQ(host.properties.size(), 1u);
}

TEST_F(SoundDeviceTest, AnswersBothFacesOnceTheDeviceIsReady)
{
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(core.StartupErrors(), 0u);
    IVLDSound* dsound = QueryInterfaceT<IVLDSound>(module);
    ASSERT_NE(dsound, nullptr);
    EXPECT_NE(dsound->GetDirectSound(), nullptr);
    EXPECT_NE(QueryInterfaceT<IVLSoundDevice>(module), nullptr);
    const u64 other = 0x1234;
    void* out = &host;
    // An unknown id fails the same way as a missing device: 2 and a null out.
    EXPECT_EQ(module->QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
    // A project unloaded: no device until the next project's Init 2.
    module->Release(2);
    EXPECT_EQ(QueryInterfaceT<IVLSoundDevice>(module), nullptr);
    // Init(2) alone makes the device available again; no full restart is needed.
    module->Init(2);
    EXPECT_NE(QueryInterfaceT<IVLSoundDevice>(module), nullptr);
}

TEST_F(SoundDeviceTest, EveryRequestMakesANewListedSound)
{
    IVLSound* first = Load("C:\\a.wav", Wav(8000), false);
    // The same path twice gives two distinct sounds, because the host produces each resource anew.
    IVLSound* second = Load("C:\\a.wav", Wav(8000), false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    const auto& live = VLDSoundManager::Instance()->Sounds();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0], static_cast<VLDSound*>(first));
    EXPECT_EQ(live[1], static_cast<VLDSound*>(second));
    first->Release();
    // Dropped from the fixture's list so that Stop does not release it a second time.
    sounds.erase(sounds.begin());
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0], static_cast<VLDSound*>(second));
}

TEST_F(SoundDeviceTest, UnreadableFilesGiveNoSound)
{
    IVLSoundDevice* device = QueryInterfaceT<IVLSoundDevice>(module);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // An empty WAV data chunk is no unreadable file: it plays silence (SoundReaderTest).
    const Case cases[] = {{"C:\\missing.wav", ""},
                          {"C:\\noise.wav", "not a riff file at all"},
                          {"C:\\noise.ogg", "OggS but not really"},
                          {"C:\\music.mp3", Wav(4000)}};
    for (const Case& c : cases) {
        // The empty case puts no entry in the file table, so the file is missing. The .mp3 holds
        // valid WAV bytes, but no reader accepts its extension.
        if (!c.bytes.empty()) files.files[c.name] = c.bytes;
        // A non-null start value shows that GetSound clears the out pointer on failure.
        IVLSound* sound = reinterpret_cast<IVLSound*>(&host); // any pointer that is not null
        EXPECT_EQ(device->GetSound(c.name, &sound, false), 1) << c.name;
        EXPECT_EQ(sound, nullptr) << c.name;
    }
    EXPECT_TRUE(VLDSoundManager::Instance()->Sounds().empty());
    // Failed reads must close every file they opened.
    EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(SoundDeviceTest, MasterVolumeAddsToEverySoundsOwnAttenuation)
{
    IVLSound* set = Load("C:\\a.wav", Wav(4000), false);
    IVLSound* untouched = Load("C:\\b.wav", Wav(4000), false);
    // Each unit of attenuation is -100 in the buffer: 20 gives -2000.
    set->SetVolume(20);
    EXPECT_EQ(BufferVolume(set), -2000);
    IVLSoundDevice* device = QueryInterfaceT<IVLSoundDevice>(module);
    EXPECT_EQ(device->SetMasterVolume(10), 0);
    // The master 10 adds -1000 to the sound's own -2000, giving -3000.
    EXPECT_EQ(BufferVolume(set), -3000);
    // Its recorded attenuation starts at 0.95; float arithmetic gives -1095.
    EXPECT_EQ(BufferVolume(untouched), -1095);
    EXPECT_FLOAT_EQ(untouched->GetVolume(), 0.95f);
}

TEST_F(SoundDeviceTest, RingSizeComesFromTheProjectSetting)
{
    VLDSoundInterface* soundModule = VLDSoundInterface::Instance();
    EXPECT_EQ(soundModule->bufferSize, 65536);
    ASSERT_EQ(host.properties.size(), 1u);
    const VLPropertyDesc& desc = host.properties[0];
    EXPECT_EQ(desc.id, 0x0037910D9274D10Aull);
    EXPECT_EQ(desc.key, "BufferSize");
    EXPECT_EQ(desc.label, "BufferSize");
    EXPECT_EQ(desc.category, "Sound");
    EXPECT_EQ(desc.type, 0);
    // The descriptor points at the module's own field, so the host writes the project value
    // directly into bufferSize.
    EXPECT_EQ(desc.value, &soundModule->bufferSize);

    // 100000 bytes stream with the default ring; 50000 bytes fit and play whole.
    IVLSound* streamed = Load("C:\\long.wav", Wav(100000), true);
    IVLSound* fits = Load("C:\\short.wav", Wav(50000), true);
    // 100000 data bytes exceed the 65536-byte ring, so this sound streams with a worker. 50000
    // bytes fit and are loaded static.
    EXPECT_FALSE(static_cast<VLDSound*>(streamed)->IsStatic());
    EXPECT_TRUE(HasWorker(streamed));
    EXPECT_TRUE(static_cast<VLDSound*>(fits)->IsStatic());
    EXPECT_FALSE(HasWorker(fits));

    // The next project holds 32768: 50000 bytes now stream.
    host.projectValues[0x0037910D9274D10Aull] = 32768;
    module->Release(2);
    // Sounds are released and the list cleared so that TearDown does not release them again.
    for (IVLSound* sound : sounds) sound->Release();
    sounds.clear();
    module->Init(0);
    module->Init(2);
    EXPECT_EQ(soundModule->bufferSize, 32768);
    IVLSound* now = Load("C:\\short.wav", Wav(50000), true);
    // With the ring now 32768 bytes, the same 50000 bytes no longer fit, so the sound streams.
    EXPECT_FALSE(static_cast<VLDSound*>(now)->IsStatic());
    EXPECT_TRUE(HasWorker(now));
}

TEST_F(SoundDeviceTest, CloseLeavesNoSingleton)
{
    Load("C:\\a.wav", Wav(4000), false);
    // Stop releases the loaded sound and closes the module. TearDown runs Stop once more, so a
    // second close must be tolerated.
    Stop();
    EXPECT_EQ(VLDSoundInterface::Instance(), nullptr);
    EXPECT_EQ(VLDSoundManager::Instance(), nullptr);
    EXPECT_EQ(VLDSoundWAVReader::Instance(), nullptr);
    EXPECT_EQ(VLDSoundOggReader::Instance(), nullptr);
}

} // namespace
