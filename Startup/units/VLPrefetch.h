#pragma once
// Asks the processor to bring memory into the cache ahead of its use. A
// request never faults, whatever the address.
#include <cstddef>

namespace vlx {

constexpr std::size_t kCacheLine = 64;

inline void PrefetchBytes(const void* start, std::size_t size)
{
    const char* bytes = static_cast<const char*>(start);
    for (std::size_t offset = 0; offset < size; offset += kCacheLine) __builtin_prefetch(bytes + offset);
}

} // namespace vlx
