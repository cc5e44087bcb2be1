/*
 * Keeps the output choice and the one open device in atomics. OpenAudioDevice refuses a second
 * device, CloseAudioDevice deletes only the device it handed out, and RenderLoopback forwards to
 * that device.
 */
#include "AudioOutput.h"
#include <atomic>
#include "AlAudioDevice.h"
#include "vlx/VLAudioResult.h"

namespace vlaudio {

namespace {

std::atomic<AudioOutput> g_output{AudioOutput::Default};
// The one device of the process: OpenAL has one current context for all threads.
std::atomic<AlAudioDevice*> g_device{nullptr};

} // namespace

void SetAudioOutput(AudioOutput output) { g_output = output; }

AudioOutput GetAudioOutput() { return g_output; }

int OpenAudioDevice(vlx::IVLAudioDevice** out)
{
    *out = nullptr;
    if (g_device) return vlx::VL_AUDIO_E_INVALIDCALL;
    if (g_output == AudioOutput::Unavailable) return vlx::VL_AUDIO_E_NODRIVER;
    AlAudioDevice* device = AlAudioDevice::Open(g_output == AudioOutput::Loopback);
    if (!device) return vlx::VL_AUDIO_E_NODRIVER;
    g_device = device;
    *out = device;
    return vlx::VL_AUDIO_OK;
}

void CloseAudioDevice(vlx::IVLAudioDevice* device)
{
    // Any other pointer is ignored, so closing the same device twice does nothing.
    if (!device || device != g_device.load()) return;
    g_device = nullptr;
    delete static_cast<AlAudioDevice*>(device);
}

bool RenderLoopback(short* out, unsigned frames)
{
    // The device is loaded once so the null check and the call use the same pointer.
    AlAudioDevice* device = g_device;
    return device && device->Render(out, frames);
}

} // namespace vlaudio
