/*
 * XORs each byte read with the key byte chosen by its position in the inner source, so reads of
 * any size, after any seek, unscramble alike.
 */
#include "platform/media/MediaScrambledSource.h"
#include <cstring>

namespace vlmedia {

MediaScrambledSource::MediaScrambledSource(std::unique_ptr<MediaSource> inner, const std::uint8_t key[7])
    : inner_(std::move(inner))
{
    std::memcpy(key_, key, sizeof key_);
}

std::int64_t MediaScrambledSource::Read(void* buffer, std::size_t size)
{
    const std::int64_t at = inner_->Tell();
    const std::int64_t got = inner_->Read(buffer, size);
    std::uint8_t* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::int64_t i = 0; i < got; ++i) bytes[i] ^= key_[(at + i) % 7];
    return got;
}

} // namespace vlmedia
