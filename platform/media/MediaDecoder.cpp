/*
 * Wraps one stream's codec context from the decoder library. Open builds and opens the context
 * from the stream's parameters, and every failure leaves it closed. Send, Receive and Flush pass
 * straight through and need an open context.
 */
#include "platform/media/MediaDecoder.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vlmedia {

MediaDecoder::~MediaDecoder()
{
    Close();
}

int MediaDecoder::Open(const AVStream* stream, int threads)
{
    // Reopening releases any previous context first. Each failure below closes again, so IsOpen is
    // false after any error.
    Close();
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    context_ = avcodec_alloc_context3(codec);
    if (!context_) return AVERROR(ENOMEM);
    int result = avcodec_parameters_to_context(context_, stream->codecpar);
    if (result < 0) {
        Close();
        return result;
    }
    // Frames then carry timestamps in the stream's own time base, which MediaMovie::IndexOf relies
    // on.
    context_->pkt_timebase = stream->time_base;
    context_->thread_count = threads;
    context_->max_pixels = kMaxPixels;
    result = avcodec_open2(context_, codec, nullptr);
    if (result < 0) Close();
    return result;
}

void MediaDecoder::Close()
{
    // Frees the context and sets context_ to null, so Close can run repeatedly and from the
    // destructor.
    avcodec_free_context(&context_);
}

int MediaDecoder::Send(const AVPacket* packet)
{
    return avcodec_send_packet(context_, packet);
}

int MediaDecoder::Receive(AVFrame* frame)
{
    return avcodec_receive_frame(context_, frame);
}

void MediaDecoder::Flush()
{
    avcodec_flush_buffers(context_);
}

} // namespace vlmedia
