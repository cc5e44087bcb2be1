/*
 * Encodes a synthetic movie with libavformat and libavcodec. It has one video stream, whose
 * pictures come from Spec::pixel or a cycling solid colour, and one PCM tone track for each entry
 * of Spec::tones. Write keeps every libav object in an Output, so any early return frees them all.
 * It adds video as stream 0 and the tones as streams 1 onward, opens the file and writes the
 * header. For each frame it then writes the picture and that frame's share of sound. Finally it
 * flushes each encoder and writes the trailer. One AVFrame and one AVPacket are reused throughout,
 * and Encode carries packets from encoder to muxer.
 */
#include "MovieWriter.h"
#include <cmath>
#include <memory>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace vlxtools {

namespace {

struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    std::vector<AVCodecContext*> audio;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;

    ~Output()
    {
        // Closes the file before freeing the context that holds it, and only for formats that open
        // one.
        if (format && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&video);
        for (AVCodecContext*& context : audio) avcodec_free_context(&context);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
    }
};

std::string Describe(const char* what, int code)
{
    // Produces "what: text", using libav's message for the error code.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

AVPixelFormat ChooseFormat(const AVCodec* codec, bool alpha)
{
    const AVPixelFormat preferred[] = {alpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0,
                                       alpha ? AV_PIX_FMT_ARGB : AV_PIX_FMT_BGR24,
                                       alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P};
    // A codec that lists no formats gets the first choice. Otherwise the first preferred format it
    // lists wins, and if it lists none of the three, its own first format is used.
    if (!codec->pix_fmts) return preferred[0];
    for (AVPixelFormat wanted : preferred) {
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
            if (*f == wanted) return wanted;
        }
    }
    return codec->pix_fmts[0];
}

// Sends one frame (null: the end) and writes every packet that comes out.
int Encode(Output& out, AVCodecContext* context, int streamIndex, const AVFrame* frame)
{
    // EAGAIN means the encoder wants more input. EOF ends draining after a null frame. Both end
    // this call as success.
    int result = avcodec_send_frame(context, frame);
    if (result < 0) return result;
    for (;;) {
        result = avcodec_receive_packet(context, out.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return result;
        AVStream* stream = out.format->streams[streamIndex];
        // Packet times are in the codec's time base. The muxer may change the stream's time base
        // in avformat_write_header, so each packet is rescaled.
        av_packet_rescale_ts(out.packet, context->time_base, stream->time_base);
        out.packet->stream_index = streamIndex;
        result = av_interleaved_write_frame(out.format, out.packet);
        if (result < 0) return result;
    }
}

std::string AddVideo(Output& out, const MovieWriter::Spec& spec)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.videoCodec.c_str());
    if (!codec) return "no encoder " + spec.videoCodec;
    AVStream* stream = avformat_new_stream(out.format, nullptr);
    out.video = avcodec_alloc_context3(codec);
    if (!stream || !out.video) return "out of memory";
    AVCodecContext* c = out.video;
    c->width = spec.width;
    c->height = spec.height;
    // With a time base of 1 / frames per second, a picture's pts is its frame number.
    c->time_base = AVRational{1, spec.framesPerSecond};
    c->framerate = AVRational{spec.framesPerSecond, 1};
    c->pix_fmt = ChooseFormat(codec, spec.alpha);
    c->gop_size = spec.keyFrameInterval;
    c->max_b_frames = 0;
    c->thread_count = 1;
    // Sets a fixed quantiser of 2, giving global_quality in lambda units. WritePicture copies it
    // into each frame's quality.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;
    // Containers that want codec headers up front get them as extradata.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(c, codec, nullptr);
    if (result < 0) return Describe("video encoder", result);
    stream->time_base = c->time_base;
    stream->avg_frame_rate = c->framerate;
    result = avcodec_parameters_from_context(stream->codecpar, c);
    return result < 0 ? Describe("video parameters", result) : std::string();
}

std::string AddAudio(Output& out, const MovieWriter::Tone& tone)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    AVStream* stream = avformat_new_stream(out.format, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // Pushed before any check, so the destructor frees it even on failure and audio[t] stays tone
    // t's context.
    out.audio.push_back(c);
    if (!codec || !stream || !c) return "no sound encoder";
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = tone.sampleRate;
    c->time_base = AVRational{1, tone.sampleRate};
    av_channel_layout_default(&c->ch_layout, tone.channels);
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(c, codec, nullptr);
    if (result < 0) return Describe("sound encoder", result);
    stream->time_base = c->time_base;
    result = avcodec_parameters_from_context(stream->codecpar, c);
    return result < 0 ? Describe("sound parameters", result) : std::string();
}

int WritePicture(Output& out, const MovieWriter::Spec& spec, int index)
{
    std::vector<std::uint8_t> bgra(static_cast<size_t>(spec.width) * spec.height * 4);
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const std::uint32_t colour = spec.pixel ? spec.pixel(x, y, index) : MovieWriter::SolidColour(index);
            std::uint8_t* p = &bgra[(static_cast<size_t>(y) * spec.width + x) * 4];
            // Colours are 0xAARRGGBB, stored low byte first as B, G, R, A: 0xA0336699 becomes 99
            // 66 33 A0.
            p[0] = colour & 0xFF;
            p[1] = (colour >> 8) & 0xFF;
            p[2] = (colour >> 16) & 0xFF;
            p[3] = colour >> 24;
        }
    }
    AVCodecContext* c = out.video;
    AVFrame* frame = out.frame;
    // Gets a fresh buffer each frame, since the encoder may still hold the previous one.
    av_frame_unref(frame);
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    int result = av_frame_get_buffer(frame, 0);
    if (result < 0) return result;
    // Input and output are the same size, so only the pixel format changes. The cached context is
    // reused across frames.
    out.scaler = sws_getCachedContext(out.scaler, spec.width, spec.height, AV_PIX_FMT_BGRA, c->width, c->height,
                                      c->pix_fmt, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!out.scaler) return AVERROR(EINVAL);
    const std::uint8_t* planes[1] = {bgra.data()};
    const int strides[1] = {spec.width * 4};
    sws_scale(out.scaler, planes, strides, 0, spec.height, frame->data, frame->linesize);
    frame->pts = index;
    frame->quality = c->global_quality;
    return Encode(out, c, 0, frame);
}

// The sound of one picture's time on every track.
int WriteSound(Output& out, const MovieWriter::Spec& spec, int index)
{
    for (size_t t = 0; t < spec.tones.size(); ++t) {
        const MovieWriter::Tone& tone = spec.tones[t];
        AVCodecContext* c = out.audio[t];
        // This frame's samples run from index * rate / fps up to the next frame's start: at 8000
        // Hz and 25 fps, frame 1 gets samples 320 to 639. Consecutive ranges meet exactly, so no
        // sample is lost or repeated.
        const long first = static_cast<long>(index) * tone.sampleRate / spec.framesPerSecond;
        const long last = static_cast<long>(index + 1) * tone.sampleRate / spec.framesPerSecond;
        // A sample rate below the frame rate leaves some frames with no samples, and those frames
        // are skipped.
        if (last == first) continue;
        AVFrame* frame = out.frame;
        av_frame_unref(frame);
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        frame->nb_samples = static_cast<int>(last - first);
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        int result = av_frame_get_buffer(frame, 0);
        if (result < 0) return result;
        std::int16_t* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (long i = first; i < last; ++i) {
            for (int ch = 0; ch < tone.channels; ++ch) *samples++ = MovieWriter::ToneSample(tone, ch, i);
        }
        frame->pts = first;
        // Tone t is stream t + 1, because video is stream 0.
        result = Encode(out, c, static_cast<int>(t) + 1, frame);
        if (result < 0) return result;
    }
    return 0;
}

} // namespace

std::string MovieWriter::Write(const Spec& spec, const std::string& nativePath)
{
    Output out;
    int result = avformat_alloc_output_context2(&out.format, nullptr, spec.container.c_str(), nativePath.c_str());
    if (result < 0) return Describe("container", result);
    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (!out.frame || !out.packet) return "out of memory";
    std::string error = AddVideo(out, spec);
    for (const Tone& tone : spec.tones) {
        // Tracks after the first error are not added.
        if (error.empty()) error = AddAudio(out, tone);
    }
    if (!error.empty()) return error;
    result = avio_open(&out.format->pb, nativePath.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return Describe("open", result);
    result = avformat_write_header(out.format, nullptr);
    if (result < 0) return Describe("header", result);
    // Each picture is followed by the sound of its time, so the muxer receives the streams
    // interleaved.
    for (int k = 0; k < spec.frames && result >= 0; ++k) {
        result = WritePicture(out, spec, k);
        if (result >= 0) result = WriteSound(out, spec, k);
    }
    // Null frames flush the video, then each tone in turn, stopping at the first error.
    if (result >= 0) result = Encode(out, out.video, 0, nullptr);
    for (size_t t = 0; t < out.audio.size() && result >= 0; ++t) {
        result = Encode(out, out.audio[t], static_cast<int>(t) + 1, nullptr);
    }
    if (result < 0) return Describe("encode", result);
    // The trailer is written only when all encoding succeeded.
    result = av_write_trailer(out.format);
    return result < 0 ? Describe("trailer", result) : std::string();
}

std::uint32_t MovieWriter::SolidColour(int frame)
{
    static const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF,
                                            0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFFFF8000, 0xFF8000FF, 0xFF008040};
    // Cycles through twelve colours: frame 13 gets the second.
    return colours[frame % (sizeof colours / sizeof colours[0])];
}

std::int16_t MovieWriter::ToneSample(const Tone& tone, int channel, long index)
{
    // Channel c plays frequency * (c + 1), so channel 1 sounds an octave above channel 0. For
    // example, index = rate / (4 * frequency) on channel 0 gives phase π/2, which is the full
    // amplitude.
    const double phase = 2.0 * M_PI * tone.frequency * (channel + 1) * static_cast<double>(index) / tone.sampleRate;
    return static_cast<std::int16_t>(std::lround(tone.amplitude * std::sin(phase)));
}

} // namespace vlxtools
