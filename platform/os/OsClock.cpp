#include "OsClock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace vlos {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

std::int64_t ProcessStart()
{
    static const std::int64_t start = MonotonicNanoseconds();
    return start;
}

// Takes the start reading while the program starts rather than at the first call.
const std::int64_t g_startAtLoad = ProcessStart();

} // namespace

bool QueryPerformanceCounter(std::int64_t* count)
{
    if (!count) return false;
    *count = MonotonicNanoseconds();
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency)
{
    if (!frequency) return false;
    *frequency = kNanosecondsPerSecond;
    return true;
}

void Sleep(unsigned milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

unsigned GetProcessMilliseconds()
{
    // Wraps after about 49 days, as GetTickCount does.
    return static_cast<unsigned>((MonotonicNanoseconds() - ProcessStart()) / 1000000);
}

void GetLocalTime(OsSystemTime* out)
{
    if (!out) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The calendar conversion consults the time zone rules; callers such as
    // the UID generator ask many times a second, so the last second's
    // conversion is kept.
    thread_local bool convertedValid = false;
    thread_local time_t convertedSecond = 0;
    thread_local tm converted{};
    if (!convertedValid || now.tv_sec != convertedSecond) {
        convertedValid = localtime_r(&now.tv_sec, &converted) != nullptr;
        convertedSecond = now.tv_sec;
        if (!convertedValid) converted = tm{};
    }
    const tm& local = converted;
    out->year = static_cast<unsigned>(local.tm_year + 1900);
    out->month = static_cast<unsigned>(local.tm_mon + 1);
    out->dayOfWeek = static_cast<unsigned>(local.tm_wday);
    out->day = static_cast<unsigned>(local.tm_mday);
    out->hour = static_cast<unsigned>(local.tm_hour);
    out->minute = static_cast<unsigned>(local.tm_min);
    // A leap second reads as 60 in struct tm; SYSTEMTIME has no such value.
    out->second = static_cast<unsigned>(local.tm_sec > 59 ? 59 : local.tm_sec);
    out->milliseconds = static_cast<unsigned>(now.tv_nsec / 1000000);
}

} // namespace vlos
