#pragma once
// One stream's decoder: packets in, frames out.
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace vlmedia {

class MediaDecoder {
public:
    // Pictures above this many pixels are refused, whatever the file claims.
    static constexpr std::int64_t kMaxPixels = 4096LL * 4096LL;

    MediaDecoder() = default;
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;
    ~MediaDecoder();

    // 0, or a negative error code. threads: 1 decodes on the caller's thread
    // alone, 0 lets the decoder use one thread per processor.
    int Open(const AVStream* stream, int threads);
    void Close();
    bool IsOpen() const { return context_ != nullptr; }
    AVCodecContext* Context() const { return context_; }

    // A null packet starts draining the frames the decoder still holds.
    int Send(const AVPacket* packet);
    // 0 with a frame, AVERROR(EAGAIN) when it needs a packet, AVERROR_EOF when drained.
    int Receive(AVFrame* frame);
    // Forgets buffered frames and the drained state (after a seek).
    void Flush();

private:
    AVCodecContext* context_ = nullptr;
};

} // namespace vlmedia
