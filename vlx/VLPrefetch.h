#pragma once
// Asks the processor to bring memory into the cache ahead of its use. A
// request never faults, whatever the address, null included.
#include <cstddef>
#include <cstdint>

namespace vlx {

constexpr std::size_t kCacheLine = 64;

// Every cache line that holds a byte of [start, start + size).
inline void PrefetchBytes(const void* start, std::size_t size)
{
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t end = first + size;
    for (std::uintptr_t line = first & ~(kCacheLine - 1); line < end; line += kCacheLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

} // namespace vlx
