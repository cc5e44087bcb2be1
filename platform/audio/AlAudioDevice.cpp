/*
 * Opens one OpenAL device and its context for the audio device interface, either the system's
 * default output or a loopback device reached through the soft loopback entry points. Open picks
 * the attribute list, and on success the constructor makes the context current, turns off distance
 * attenuation and Doppler, and records whether the effect extension is present. CreateBuffer
 * checks that record before building a buffer. Render only feeds a loopback device, and the
 * destructor detaches the context before destroying it and closing the device.
 */
#include "AlAudioDevice.h"
#include <AL/al.h>
#include <AL/alext.h>
#include "AlAudioBuffer.h"
#include "AudioOutput.h"
#include "vlx/VLAudioResult.h"

namespace vlaudio {

using namespace vlx;

namespace {

// At two sources per voice this allows up to 1024 voices.
constexpr ALCint kMaxSources = 2048;

LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen()
{
    // Looked up without a device; a null result leaves the device null, so a loopback request then
    // fails with null.
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT RenderSamples()
{
    // Looked up once on first use; Render checks the pointer before every call.
    static const auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return render;
}

} // namespace

AlAudioDevice* AlAudioDevice::Open(bool loopback)
{
    ALCdevice* device = nullptr;
    if (loopback) {
        if (LPALCLOOPBACKOPENDEVICESOFT open = LoopbackOpen()) device = open(nullptr);
    } else {
        device = alcOpenDevice(nullptr);
    }
    if (!device) return nullptr;
    // Seven sends: one effect slot per effect type of a voice. Every voice
    // takes two sources, and the mixer's default of 256 would cap a scene at
    // 128 sounds where the original had no such limit. The loopback device
    // mixes 16-bit stereo at a fixed rate for its reader.
    const ALCint loopbackAttributes[] = {ALC_MAX_AUXILIARY_SENDS, 7, ALC_HRTF_SOFT, ALC_FALSE, ALC_MONO_SOURCES,
                                         kMaxSources, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY,
                                         static_cast<ALCint>(kLoopbackRate), 0};
    const ALCint deviceAttributes[] = {ALC_MAX_AUXILIARY_SENDS, 7, ALC_HRTF_SOFT, ALC_FALSE, ALC_MONO_SOURCES,
                                       kMaxSources, 0};
    ALCcontext* context = alcCreateContext(device, loopback ? loopbackAttributes : deviceAttributes);
    // No AlAudioDevice owns the device yet, so it is closed here or it would stay open.
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return new AlAudioDevice(device, context, loopback);
}

AlAudioDevice::AlAudioDevice(ALCdevice* device, ALCcontext* context, bool loopback)
    : device_(device), context_(context), loopback_(loopback)
{
    alcMakeContextCurrent(context_);
    alDistanceModel(AL_NONE);
    alDopplerFactor(0.0f);
    effects_ = alcIsExtensionPresent(device_, "ALC_EXT_EFX") == ALC_TRUE;
}

AlAudioDevice::~AlAudioDevice()
{
    // The context is made non-current before it is destroyed, and the device is closed last.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

// Only the rate range of secondary buffers is filled in.
int AlAudioDevice::GetCaps(VLAudioCaps* out)
{
    out->minSecondaryRate = 100;
    out->maxSecondaryRate = 200000;
    return VL_AUDIO_OK;
}

int AlAudioDevice::CreateBuffer(const VLAudioBufferDesc& desc, IVLAudioBuffer** out)
{
    *out = nullptr;
    // A buffer asking for effects fails at once when the device has no effect extension.
    if ((desc.flags & VL_AUDIO_CTRLFX) && !effects_) return VL_AUDIO_E_FXUNAVAILABLE;
    AlAudioBuffer* buffer = nullptr;
    // The buffer starts null, so *out stays null unless Create hands one back.
    const int result = AlAudioBuffer::Create(desc, &buffer);
    *out = buffer;
    return result;
}

bool AlAudioDevice::Render(short* out, unsigned frames)
{
    // A non-loopback device or a missing render entry point gives false; otherwise `out` must hold
    // 2 × `frames` shorts, since the loopback format is 16-bit stereo.
    if (!loopback_ || !RenderSamples()) return false;
    RenderSamples()(device_, out, static_cast<ALCsizei>(frames));
    return true;
}

} // namespace vlaudio
