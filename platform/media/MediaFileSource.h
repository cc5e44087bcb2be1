#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/media/MediaSource.h"

namespace vlmedia {

// A disk file, or a window of one: a movie stored inside a pack file is read
// from the pack's own handle between the entry's offset and its end, so that
// it goes on playing after the pack is unmounted.
class MediaFileSource : public MediaSource {
public:
    // Null when the file does not open or the window does not lie inside it.
    // A negative length runs the window to the end of the file.
    static std::unique_ptr<MediaFileSource> Open(const std::string& nativePath, std::int64_t offset = 0,
                                                 std::int64_t length = -1);
    ~MediaFileSource() override;

    std::int64_t Read(void* buffer, std::size_t size) override;
    bool Seek(std::int64_t position) override;
    std::int64_t Tell() const override { return position_; }
    std::int64_t Size() const override { return length_; }

private:
    MediaFileSource(int descriptor, std::int64_t offset, std::int64_t length);

    int descriptor_;
    std::int64_t offset_;
    std::int64_t length_;
    std::int64_t position_ = 0;
};

} // namespace vlmedia
