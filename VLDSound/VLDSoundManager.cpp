/*
 * Opens one audio device through the platform layer and answers its interfaces only while that
 * device is ready. Sounds are made in two steps. GetSound records in staticNext_ whether the sound
 * should be static or streamed, then asks the resource manager for the named resource with this
 * object as producer, and lists whatever comes back in sounds_. Produce opens the reader's stream,
 * creates the buffer with the stream's format and closes the reader handle again when the sound
 * ends up static. SetMasterVolume and UpdateSounds walk sounds_, RemoveSound takes an entry out,
 * and ReportError logs an error and returns 1.
 */
#include "VLDSoundManager.h"
#include <algorithm>
#include "VLDSound.h"
#include "VLDSoundInterface.h"
#include "platform/audio/AudioOutput.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLSoundReader.h"
#include "vlx/VLAudioResult.h"

namespace vlx {

namespace {

// The module's core, or null when there is no module instance.
IVLUnknown* Core()
{
    VLDSoundInterface* module = VLDSoundInterface::Instance();
    return module ? module->Core() : nullptr;
}

} // namespace

VLDSoundManager::~VLDSoundManager() { ReleaseDevice(); }

int VLDSoundManager::QueryInterface(const u64* id, void** out)
{
    // Before CreateDevice succeeds, and after ReleaseDevice, every query fails with
    // VL_NOINTERFACE.
    if (ready_) {
        if (AnswerInterface<IVLSoundDevice>(id, out, this)) return VL_OK;
        if (AnswerInterface<IVLDSound>(id, out, this)) return VL_OK;
    }
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLDSoundManager::CreateDevice()
{
    // Releasing first means a second call closes the previous device before opening another, and
    // ready_ stays false if the open below fails.
    ReleaseDevice();
    // The window plays no part in the output; asked as the protocol has it.
    if (IVLCore* core = QueryInterfaceT<IVLCore>(Core())) core->GetRenderWindow();
    const int result = vlaudio::OpenAudioDevice(&device_);
    // The error is logged and 1 is returned, leaving ready_ false.
    if (result != VL_AUDIO_OK) return ReportError("DirectSound creation", result);
    device_->GetCaps(&caps_);
    // A fresh device starts with static sounds as the default and no master attenuation.
    staticNext_ = true;
    masterAttenuation_ = 0.0f;
    ready_ = true;
    return 0;
}

void VLDSoundManager::ReleaseDevice()
{
    // ready_ is cleared even when there is no device, so QueryInterface stops answering either
    // way.
    ready_ = false;
    if (!device_) return;
    vlaudio::CloseAudioDevice(device_);
    device_ = nullptr;
}

int VLDSoundManager::ReportError(const std::string& text, int code)
{
    IVLLog* log = QueryInterfaceT<IVLLog>(Core());
    // Without a log the error still yields 1; it is just not written.
    if (!log) return 1;
    std::string line = "DSound error : " + text;
    // A code of 0 carries no result, so only the text is logged.
    if (code != 0) line += " (HRESULT=" + AudioResultName(code) + ")";
    log->Write(line.c_str(), VL_LOG_ERROR, 0);
    return 1;
}

int VLDSoundManager::GetSound(const std::string& name, IVLSound** out, bool stream)
{
    *out = nullptr;
    IVLResourceManager* resources = QueryInterfaceT<IVLResourceManager>(Core());
    // Produce reads staticNext_ when it builds the sound, so the flag is set before the resource
    // is requested.
    staticNext_ = !stream;
    IVLResource* resource = nullptr;
    if (!resources || resources->GetResource(name, this, nullptr, &resource) != 0 || !resource) return 1;
    // The cast relies on this resource having been built by Produce.
    VLDSound* sound = static_cast<VLDSound*>(resource);
    sounds_.push_back(sound);
    *out = sound;
    return 0;
}

int VLDSoundManager::SetMasterVolume(float attenuation)
{
    masterAttenuation_ = attenuation;
    // Each sound's own volume is set again so that the new master value takes effect on it.
    for (VLDSound* sound : sounds_) sound->SetVolume(sound->GetVolume());
    return 0;
}

int VLDSoundManager::Produce(const std::string& path, IVLResourceReader* reader, IVLResource** out, bool* managed,
                             u32*)
{
    *out = nullptr;
    IVLSoundReader* soundReader = QueryInterfaceT<IVLSoundReader>(reader);
    if (!soundReader) return 1;
    VLReaderHandle handle = nullptr;
    const int opened = soundReader->Open(path, &handle);
    if (opened != 0) return opened;
    VLSoundStreamFormat format;
    soundReader->GetFormat(handle, &format);
    VLDSound* sound = new VLDSound();
    // CreateBuffer gets a copy of the flag through a pointer and may change it, so the branch
    // below goes by the outcome rather than by the request.
    bool isStatic = staticNext_;
    const int result = sound->CreateBuffer(path, format.channels, format.sampleRate, format.bitsPerSample,
                                           format.totalBytes, &isStatic);
    if (result == 0) {
        *out = sound;
        sound->AttachReader(soundReader, handle);
        // A sound that ended up static no longer needs the reader, so its handle is closed at
        // once; a streamed sound keeps it open for later reads.
        if (isStatic) soundReader->Close(handle);
    } else {
        soundReader->Close(handle);
        // Neither handed out nor kept: the failed sound goes at once.
        static_cast<IVLResource*>(sound)->Release();
    }
    *managed = false;
    return result;
}

void VLDSoundManager::RemoveSound(VLDSound* sound)
{
    auto found = std::find(sounds_.begin(), sounds_.end(), sound);
    if (found != sounds_.end()) sounds_.erase(found);
}

void VLDSoundManager::UpdateSounds(float dt)
{
    for (std::size_t i = 0; i < sounds_.size(); ++i) sounds_[i]->Update(dt);
}

} // namespace vlx
