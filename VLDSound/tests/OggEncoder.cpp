/*
 * Encodes interleaved 16-bit PCM into an Ogg Vorbis byte string using libvorbis in VBR mode and
 * libogg. The three header packets are flushed onto their own pages first. The samples are then
 * fed 1024 frames at a time as floats, each finished block is analysed, and its packets go to
 * pages as they fill; a final flush writes the rest. An empty string comes back when the encoder
 * rejects the channels, rate or quality. All library state is cleared before returning.
 */
#include "OggEncoder.h"
#include <cstdint>
#include <cstring>
#include <vorbis/vorbisenc.h>

namespace soundtest {

namespace {

void Append(std::string* out, const ogg_page& page)
{
    out->append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out->append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

} // namespace

std::string EncodeOgg(const std::string& pcm, unsigned channels, unsigned rate, float quality)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&info);
        return std::string();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A single logical stream with serial number 1.
    ogg_stream_init(&stream, 1);

    std::string out;
    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) Append(&out, page);

    // Example: 8000 bytes in stereo give 2000 frames; a trailing partial frame is dropped.
    const size_t frames = pcm.size() / (2 * channels);
    const size_t chunk = 1024;
    // The last pass writes nothing, which marks the end of the stream.
    for (size_t at = 0;; at += chunk) {
        // Example with 2000 frames: 1024 frames at 0, 976 at 1024, and 0 at 2048.
        const size_t count = at >= frames ? 0 : (at + chunk <= frames ? chunk : frames - at);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t f = 0; f < count; ++f) {
                for (unsigned c = 0; c < channels; ++c) {
                    int16_t v;
                    std::memcpy(&v, &pcm[((at + f) * channels + c) * 2], 2);
                    // Scales to [-1, 1): -32768 becomes -1.0.
                    buffer[c][f] = v / 32768.0f;
                }
            }
        }
        // Writing 0 frames tells the encoder the input has ended, so the remaining blocks are
        // released.
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        // Each complete block is analysed and its packets are collected; pageout emits a page only
        // when one is full.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) Append(&out, page);
            }
        }
        if (count == 0) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0) Append(&out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace soundtest
