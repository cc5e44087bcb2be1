#pragma once

namespace vlmedia {

// Layouts a frame is copied into, as the engine's textures and buffers want them.
enum class MediaPixelFormat {
    Bgra32, // bytes B, G, R, A: the little-endian word 0xAARRGGBB
    Bgr24,  // bytes B, G, R
};

inline int BytesPerPixel(MediaPixelFormat format)
{
    return format == MediaPixelFormat::Bgra32 ? 4 : 3;
}

} // namespace vlmedia
