#pragma once
// The first bytes of a movie, then zeros for as long as the reader goes on:
// how a file with a damaged tail looks to a reader that searches it for its
// next packet, without its room on the disk.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include "platform/media/MediaSource.h"

namespace mediatest {

class ZeroTailSource : public vlmedia::MediaSource {
public:
    // `read` counts the bytes read; it outlives the source, which a refused
    // open or a closing graph drops.
    ZeroTailSource(std::string head, std::atomic<std::int64_t>* read) : head_(std::move(head)), read_(read) {}
    std::int64_t Read(void* buffer, std::size_t size) override
    {
        std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
        const std::size_t at = static_cast<std::size_t>(position_);
        const std::size_t fromHead = at < head_.size() ? std::min(size, head_.size() - at) : 0;
        if (fromHead) std::memcpy(out, head_.data() + at, fromHead);
        std::memset(out + fromHead, 0, size - fromHead);
        position_ += static_cast<std::int64_t>(size);
        *read_ = position_;
        return static_cast<std::int64_t>(size);
    }
    bool Seek(std::int64_t) override { return false; }
    std::int64_t Tell() const override { return position_; }
    std::int64_t Size() const override { return -1; }

private:
    std::string head_;
    std::atomic<std::int64_t>* read_;
    std::int64_t position_ = 0;
};

} // namespace mediatest
