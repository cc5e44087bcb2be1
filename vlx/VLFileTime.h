/*
 * A file's last-write time kept as separate UTC calendar fields, with equality and time-order
 * comparisons.
 */
#pragma once
#include "VLTypes.h"

namespace vlx {

// A file's last-write time in UTC calendar fields.
struct VLFileTime {
    u32 year = 0;
    u8 month = 0;
    u8 day = 0;
    u8 hour = 0;
    u8 minute = 0;
    u8 second = 0;
    u32 milliseconds = 0;
};

inline bool operator==(const VLFileTime& a, const VLFileTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.milliseconds == b.milliseconds;
}
inline bool operator!=(const VLFileTime& a, const VLFileTime& b) { return !(a == b); }

// Compares one field at a time from year down to milliseconds, and the first field that differs
// decides, so a later month never outweighs an earlier year. No range is checked, so a month of 13
// simply sorts above 12.
inline bool operator<(const VLFileTime& a, const VLFileTime& b)
{
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    if (a.day != b.day) return a.day < b.day;
    if (a.hour != b.hour) return a.hour < b.hour;
    if (a.minute != b.minute) return a.minute < b.minute;
    if (a.second != b.second) return a.second < b.second;
    return a.milliseconds < b.milliseconds;
}

} // namespace vlx
