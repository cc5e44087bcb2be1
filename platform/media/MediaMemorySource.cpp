/*
 * Keeps its own copy of the movie's bytes. Read copies out from position_, and Seek keeps that
 * position between 0 and the size.
 */
#include "platform/media/MediaMemorySource.h"
#include <cstring>

namespace vlmedia {

MediaMemorySource::MediaMemorySource(const void* data, std::size_t size)
    : bytes_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size)
{
}

std::int64_t MediaMemorySource::Read(void* buffer, std::size_t size)
{
    // Seek keeps position_ no greater than the size, so left cannot wrap. At the end, Read returns
    // 0.
    const std::size_t left = bytes_.size() - static_cast<std::size_t>(position_);
    if (size > left) size = left;
    if (size > 0) std::memcpy(buffer, bytes_.data() + position_, size);
    position_ += static_cast<std::int64_t>(size);
    return static_cast<std::int64_t>(size);
}

bool MediaMemorySource::Seek(std::int64_t position)
{
    if (position < 0 || position > Size()) return false;
    position_ = position;
    return true;
}

} // namespace vlmedia
