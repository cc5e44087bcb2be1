#pragma once
// Opens the process's one audio device. Where it sends its sound is a
// process-wide choice: the system's default output, a loopback device whose
// samples the caller renders and reads (tests, benchmarks), or no device at all.
#include "vlx/IVLAudioDevice.h"

namespace vlaudio {

enum class AudioOutput { Default, Loopback, Unavailable };

// Applies to devices opened afterwards.
void SetAudioOutput(AudioOutput output);
AudioOutput GetAudioOutput();

// Frames per second of the loopback device: 16-bit stereo.
constexpr unsigned kLoopbackRate = 44100;

// 0 with the device in *out, or a VLAudioResult code (VL_AUDIO_E_NODRIVER when
// no device opens, VL_AUDIO_E_INVALIDCALL while another device is open).
int OpenAudioDevice(vlx::IVLAudioDevice** out);
void CloseAudioDevice(vlx::IVLAudioDevice* device);

// Mixes `frames` interleaved stereo frames of the open loopback device into
// `out`; false when the open device is not a loopback device.
bool RenderLoopback(short* out, unsigned frames);

} // namespace vlaudio
