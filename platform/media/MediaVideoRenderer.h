#pragma once
// The face a graph's video renderer shows the graph: the picture size, then
// each picture as a bottom-up 24-bit bitmap. Pictures arrive on the graph's
// streaming thread: the renderer guards what it keeps with a lock of its own.
#include <cstddef>
#include <cstdint>

namespace vlmedia {

class MediaVideoRenderer {
public:
    virtual ~MediaVideoRenderer() = default;

    // Once, on the thread that builds the graph, before its worker starts.
    virtual void SetMediaType(unsigned width, unsigned height) = 0;
    // One picture: rows of bytes B, G, R, the last row first, each row padded
    // to a multiple of four bytes; stride × height bytes in all.
    virtual void DoRenderSample(const std::uint8_t* data, std::size_t size) = 0;
};

} // namespace vlmedia
