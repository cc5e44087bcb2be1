/*
 * Gives the decoder library's text for a media error code.
 */
#include "platform/media/MediaError.h"
extern "C" {
#include <libavutil/error.h>
}

namespace vlmedia {

std::string DescribeMediaError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace vlmedia
