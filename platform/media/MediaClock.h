#pragma once
// The time that paces a movie: monotonic microseconds. Injected so that tests
// step it by hand; read from the main thread and from a streaming worker.
#include <cstdint>

namespace vlmedia {

class MediaClock {
public:
    virtual ~MediaClock() = default;
    virtual std::int64_t NowMicroseconds() const = 0;
};

} // namespace vlmedia
