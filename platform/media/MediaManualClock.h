#pragma once
#include <atomic>
#include "platform/media/MediaClock.h"

namespace vlmedia {

// A clock that moves only when told: tests and benchmarks decide which frame
// is due. Safe to read from a worker while the owner advances it.
class MediaManualClock : public MediaClock {
public:
    std::int64_t NowMicroseconds() const override { return now_.load(); }
    void Advance(std::int64_t microseconds) { now_ += microseconds; }
    void Set(std::int64_t microseconds) { now_ = microseconds; }

private:
    std::atomic<std::int64_t> now_{0};
};

} // namespace vlmedia
