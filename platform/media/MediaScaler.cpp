/*
 * Converts a decoded frame through a swscale context that is kept between calls and rebuilt only
 * when the source or target size or layout changes. The picture goes straight into the caller's
 * rows or through a scratch buffer copied row by row, and the alpha byte is then forced to 0xFF
 * unless the picture's own alpha is wanted and present.
 */
#include "platform/media/MediaScaler.h"
#include <cstdlib>
#include <cstring>
extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vlmedia {

namespace {

void MakeOpaque(std::uint8_t* row, long pitch, int width, unsigned rows)
{
    for (unsigned y = 0; y < rows; ++y, row += pitch) {
        for (int x = 0; x < width; ++x) row[4 * x + 3] = 0xFF;
    }
}

} // namespace

MediaScaler::~MediaScaler()
{
    sws_freeContext(context_);
}

bool MediaScaler::Convert(const AVFrame* frame, int width, int height, MediaPixelFormat format, bool keepAlpha,
                          void* dest, long pitch, unsigned rows)
{
    const int bytes = BytesPerPixel(format);
    const long rowBytes = static_cast<long>(width) * bytes;
    // The pitch is checked by its magnitude, so a bottom-up buffer passes: at width 32 in Bgra32 a
    // row needs 128 bytes, and a pitch of -128 is accepted.
    if (!dest || width <= 0 || height <= 0 || std::labs(pitch) < rowBytes) return false;
    const AVPixelFormat target = format == MediaPixelFormat::Bgra32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    const AVPixelFormat source = static_cast<AVPixelFormat>(frame->format);
    context_ = sws_getCachedContext(context_, frame->width, frame->height, source, width, height, target,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return false;
    if (rows > static_cast<unsigned>(height)) rows = static_cast<unsigned>(height);
    std::uint8_t* out = static_cast<std::uint8_t*>(dest);
    // Straight into the caller's rows when they hold the whole picture top-down;
    // through our own buffer when they are fewer or run bottom-up.
    const bool direct = pitch > 0 && rows == static_cast<unsigned>(height);
    std::uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(pitch), 0, 0, 0};
    if (!direct) {
        scratch_.resize(static_cast<std::size_t>(rowBytes) * height);
        planes[0] = scratch_.data();
        strides[0] = static_cast<int>(rowBytes);
    }
    if (sws_scale(context_, frame->data, frame->linesize, 0, frame->height, planes, strides) != height) return false;
    if (!direct) {
        // With a negative pitch, y * pitch steps back from dest, so the picture's first row lands
        // at dest and each later row above the one before.
        for (unsigned y = 0; y < rows; ++y) std::memcpy(out + y * pitch, scratch_.data() + y * rowBytes, rowBytes);
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    const bool pictureAlpha = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
    if (format == MediaPixelFormat::Bgra32 && !(keepAlpha && pictureAlpha)) MakeOpaque(out, pitch, width, rows);
    return true;
}

} // namespace vlmedia
