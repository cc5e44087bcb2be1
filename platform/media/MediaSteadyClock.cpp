/*
 * Reads the monotonic steady clock in microseconds, through one shared instance built on first
 * use.
 */
#include "platform/media/MediaSteadyClock.h"
#include <chrono>

namespace vlmedia {

std::int64_t MediaSteadyClock::NowMicroseconds() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

MediaSteadyClock& MediaSteadyClock::Instance()
{
    static MediaSteadyClock clock;
    return clock;
}

} // namespace vlmedia
