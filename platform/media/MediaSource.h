#pragma once
// The bytes of one movie. The media layer reads a movie through nothing else,
// so a movie can come from the disk, from memory, from the engine's file chain
// or from a pack file at an entry's offset.
#include <cstddef>
#include <cstdint>

namespace vlmedia {

class MediaSource {
public:
    virtual ~MediaSource() = default;

    // Bytes read into buffer (at most size), 0 at the end, -1 on a read error.
    virtual std::int64_t Read(void* buffer, std::size_t size) = 0;
    // Moves to a position from the start; false outside 0..Size() or when the move fails.
    virtual bool Seek(std::int64_t position) = 0;
    virtual std::int64_t Tell() const = 0;
    // Total bytes, or -1 when unknown.
    virtual std::int64_t Size() const = 0;
};

} // namespace vlmedia
