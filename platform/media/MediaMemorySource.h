#pragma once
#include <cstdint>
#include <vector>
#include "platform/media/MediaSource.h"

namespace vlmedia {

// A movie held in memory (a cached pack entry, a test movie, a fuzz input).
class MediaMemorySource : public MediaSource {
public:
    explicit MediaMemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    MediaMemorySource(const void* data, std::size_t size);

    std::int64_t Read(void* buffer, std::size_t size) override;
    bool Seek(std::int64_t position) override;
    std::int64_t Tell() const override { return position_; }
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t position_ = 0;
};

} // namespace vlmedia
