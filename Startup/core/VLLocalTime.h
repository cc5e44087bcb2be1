#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

// The local date and time as the timer hands it out.
struct VLLocalTime {
    u32 millisecond = 0; // 0-999
    u32 year = 0;        // full year
    u32 dayOfYear = 0;   // 0 for 1 January, Gregorian leap years
    u8 second = 0;
    u8 minute = 0;
    u8 hour = 0;
    u8 day = 0;          // day of the month, 1-31
    u8 month = 0;        // 1-12
};

} // namespace vlx
