#pragma once
#include <cstdint>
#include <memory>
#include "platform/media/MediaSource.h"

namespace vlmedia {

// The bytes of another source, each XORed with key[position mod 7]: a movie
// stored scrambled in a pack file reaches the decoder plain.
class MediaScrambledSource : public MediaSource {
public:
    MediaScrambledSource(std::unique_ptr<MediaSource> inner, const std::uint8_t key[7]);

    std::int64_t Read(void* buffer, std::size_t size) override;
    bool Seek(std::int64_t position) override { return inner_->Seek(position); }
    std::int64_t Tell() const override { return inner_->Tell(); }
    std::int64_t Size() const override { return inner_->Size(); }

private:
    std::unique_ptr<MediaSource> inner_;
    std::uint8_t key_[7];
};

} // namespace vlmedia
