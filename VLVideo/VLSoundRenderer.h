#pragma once
// The sound renderer of a "Video" unit: a voice on the sound module's device,
// written and driven by the graph's streaming thread.
#include "platform/audio/AudioStreamVoice.h"
#include "platform/media/MediaAudioRenderer.h"

namespace vlx {

class IVLAudioDevice;

class VLSoundRenderer final : public vlmedia::MediaAudioRenderer {
public:
    // Without a device every movie plays silent.
    explicit VLSoundRenderer(IVLAudioDevice* device) : device_(device) {}

    bool SetFormat(int sampleRate) override { return voice_.Open(device_, sampleRate); }
    std::size_t Room() override { return voice_.Room(); }
    void Write(const std::int16_t* samples, std::size_t frames) override { voice_.Write(samples, frames); }
    void Run() override { voice_.Play(); }
    void Pause() override { voice_.Pause(); }
    void Flush() override { voice_.Flush(); }

private:
    IVLAudioDevice* device_;
    vlaudio::AudioStreamVoice voice_;
};

} // namespace vlx
