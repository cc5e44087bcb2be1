#pragma once
#include "platform/media/MediaClock.h"

namespace vlmedia {

// The machine's monotonic clock: the one movies play on outside the tests.
class MediaSteadyClock : public MediaClock {
public:
    std::int64_t NowMicroseconds() const override;

    static MediaSteadyClock& Instance();
};

} // namespace vlmedia
