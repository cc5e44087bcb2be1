#pragma once
// Clock stand-ins: the performance counter, Sleep, the local time.
#include <cstdint>

namespace vlos {

bool QueryPerformanceCounter(std::int64_t* count);
bool QueryPerformanceFrequency(std::int64_t* frequency);
void Sleep(unsigned milliseconds);
// Milliseconds since the process started (GetTickCount relative to start).
unsigned GetProcessMilliseconds();

struct OsSystemTime {
    unsigned year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
void GetLocalTime(OsSystemTime* out);

} // namespace vlos
