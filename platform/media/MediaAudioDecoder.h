#pragma once
// One sound track of a movie, decoded as its packets are demuxed and resampled
// to interleaved 16-bit stereo at the track's own rate, queued for the caller.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/media/MediaDecoder.h"

struct AVChannelLayout;
struct SwrContext;

namespace vlmedia {

class MediaAudioDecoder {
public:
    static constexpr int kChannels = 2;
    // Sound nobody takes is dropped from the front beyond this much.
    static constexpr int kMaxQueuedSeconds = 4;

    MediaAudioDecoder() = default;
    MediaAudioDecoder(const MediaAudioDecoder&) = delete;
    MediaAudioDecoder& operator=(const MediaAudioDecoder&) = delete;
    ~MediaAudioDecoder();

    // 0, or a negative error code.
    int Open(const AVStream* stream);
    void Close();
    bool IsOpen() const { return decoder_.IsOpen(); }
    int SampleRate() const { return rate_; }

    // Queues the sound of a packet; a packet that does not decode is skipped.
    void Decode(const AVPacket* packet);
    // Queues what the decoder still holds at the end of the stream.
    void Drain();
    // Forgets the decoder's state after a seek; the queued sound stays.
    void Restart();
    // Forgets the queued sound as well.
    void Flush();

    std::size_t QueuedFrames() const { return (queue_.size() - readAt_) / kChannels; }
    // Moves up to `frames` stereo frames into out; the count moved.
    std::size_t Read(std::int16_t* out, std::size_t frames);

private:
    void ReceiveFrames();
    bool Configure(const AVFrame* frame);
    void Queue(const AVFrame* frame);

    MediaDecoder decoder_;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    int rate_ = 0;
    // What the resampler was made for: input rate, sample format, channels.
    int inRate_ = 0;
    int inFormat_ = -1;
    int inChannels_ = 0;
    std::vector<std::int16_t> queue_;
    std::size_t readAt_ = 0;
};

} // namespace vlmedia
