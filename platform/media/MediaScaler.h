#pragma once
// Converts decoded pictures into the engine's pixel layouts at the movie's size.
#include <cstdint>
#include <vector>
#include "platform/media/MediaPixelFormat.h"

struct AVFrame;
struct SwsContext;

namespace vlmedia {

class MediaScaler {
public:
    MediaScaler() = default;
    MediaScaler(const MediaScaler&) = delete;
    MediaScaler& operator=(const MediaScaler&) = delete;
    ~MediaScaler();

    // Writes frame, scaled to width x height, into the first `rows` rows of
    // dest (a negative pitch writes bottom-up from dest). Alpha comes from the
    // picture when keepAlpha is set and the picture has it; 0xFF otherwise.
    // False when the pitch is too narrow for a row or the conversion fails.
    bool Convert(const AVFrame* frame, int width, int height, MediaPixelFormat format, bool keepAlpha,
                 void* dest, long pitch, unsigned rows);

private:
    SwsContext* context_ = nullptr;
    std::vector<std::uint8_t> scratch_;
};

} // namespace vlmedia
