/*
 * Decodes one audio stream and turns each decoded frame into interleaved 16-bit stereo at the
 * stream's own rate, appended to queue_. Decode and Drain feed the decoder and then pull every
 * ready frame through ReceiveFrames. Configure builds or rebuilds the resampler for each frame,
 * and Queue converts that frame. Read takes frames from readAt_ onward. Open must succeed before
 * Decode, Drain or Restart do anything, and Close, which Open and the destructor both call,
 * returns every member to its empty state.
 */
#include "platform/media/MediaAudioDecoder.h"
#include <algorithm>
#include <cstring>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace vlmedia {

namespace {

constexpr int kMaxRate = 384000;

} // namespace

MediaAudioDecoder::~MediaAudioDecoder()
{
    Close();
}

int MediaAudioDecoder::Open(const AVStream* stream)
{
    Close();
    const int rate = stream->codecpar->sample_rate;
    // Bounding the rate here also bounds the queue cap that Queue computes from rate_.
    if (rate <= 0 || rate > kMaxRate) return AVERROR_INVALIDDATA;
    int result = decoder_.Open(stream, 1);
    if (result < 0) return result;
    frame_ = av_frame_alloc();
    if (!frame_) {
        Close();
        return AVERROR(ENOMEM);
    }
    // Set only on success, so a failed Open leaves rate_ at the 0 that Close wrote.
    rate_ = rate;
    return 0;
}

void MediaAudioDecoder::Close()
{
    decoder_.Close();
    swr_free(&resampler_);
    av_frame_free(&frame_);
    rate_ = inRate_ = inChannels_ = 0;
    inFormat_ = -1;
    queue_.clear();
    readAt_ = 0;
}

void MediaAudioDecoder::Decode(const AVPacket* packet)
{
    if (!IsOpen() || decoder_.Send(packet) < 0) return;
    ReceiveFrames();
}

void MediaAudioDecoder::Drain()
{
    if (!IsOpen() || decoder_.Send(nullptr) < 0) return;
    ReceiveFrames();
}

void MediaAudioDecoder::Restart()
{
    if (IsOpen()) decoder_.Flush();
}

void MediaAudioDecoder::Flush()
{
    queue_.clear();
    readAt_ = 0;
    Restart();
}

std::size_t MediaAudioDecoder::Read(std::int16_t* out, std::size_t frames)
{
    frames = std::min(frames, QueuedFrames());
    if (frames == 0) return 0;
    std::memcpy(out, queue_.data() + readAt_, frames * kChannels * sizeof(std::int16_t));
    readAt_ += frames * kChannels;
    // Compacts lazily. With 100 samples queued and readAt_ at 60, which is past 50, the 60 read
    // samples are erased. At 40 they stay until a later read.
    if (readAt_ == queue_.size()) {
        queue_.clear();
        readAt_ = 0;
    } else if (readAt_ > queue_.size() / 2) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(readAt_));
        readAt_ = 0;
    }
    return frames;
}

void MediaAudioDecoder::ReceiveFrames()
{
    while (decoder_.Receive(frame_) == 0) {
        if (Configure(frame_)) Queue(frame_);
        av_frame_unref(frame_);
    }
}

// Decoders may change the layout of their output between frames: the
// resampler follows, so that it never reads channels a frame does not have.
bool MediaAudioDecoder::Configure(const AVFrame* frame)
{
    const int channels = frame->ch_layout.nb_channels;
    if (channels <= 0 || frame->sample_rate <= 0 || frame->sample_rate > kMaxRate || frame->nb_samples <= 0) {
        return false;
    }
    if (resampler_ && frame->sample_rate == inRate_ && frame->format == inFormat_ && channels == inChannels_) {
        return true;
    }
    swr_free(&resampler_);
    // The old parameters are void until swr_init succeeds. The check above also needs a live
    // resampler_, so a failed rebuild is tried again on the next frame.
    inFormat_ = -1;
    AVChannelLayout in;
    // An unordered layout, or one that cannot be copied, falls back to the default layout for the
    // frame's channel count.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
        av_channel_layout_default(&in, channels);
    }
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    const int made = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, rate_, &in,
                                         static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (made < 0) return false;
    // A mono track plays at full level on both sides, as it was mixed.
    if (channels == 1) {
        const double both[2] = {1.0, 1.0};
        swr_set_matrix(resampler_, both, 1);
    }
    if (swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return false;
    }
    inRate_ = frame->sample_rate;
    inFormat_ = frame->format;
    inChannels_ = channels;
    return true;
}

void MediaAudioDecoder::Queue(const AVFrame* frame)
{
    // An upper bound that includes samples the resampler still buffers. The queue is shrunk to the
    // count actually made just below, and a negative result from swr_convert adds nothing.
    const int room = swr_get_out_samples(resampler_, frame->nb_samples);
    if (room <= 0) return;
    const std::size_t at = queue_.size();
    queue_.resize(at + static_cast<std::size_t>(room) * kChannels);
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(queue_.data() + at);
    const int made = swr_convert(resampler_, &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    queue_.resize(at + static_cast<std::size_t>(std::max(made, 0)) * kChannels);
    // At 48000 Hz this is 48000 × 4 × 2 = 384000 samples. When more than that is unread, readAt_
    // jumps ahead and the oldest sound is dropped.
    const std::size_t cap = static_cast<std::size_t>(rate_) * kMaxQueuedSeconds * kChannels;
    if (queue_.size() - readAt_ > cap) readAt_ = queue_.size() - cap;
    // The skipped prefix is erased only once it is longer than the cap itself, so a long queue is
    // not moved on every frame.
    if (readAt_ > cap) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(readAt_));
        readAt_ = 0;
    }
}

} // namespace vlmedia
