#include "VLTimer.h"
#include "HostCore.h"
#include "vlx/IVLLua.h"

namespace vlx {

namespace {

// Measures time from the performance counter read at Init stage 0, and exposes that time and the
// local date to scripts as the "VLTime" library registered at stage 1. The script functions look
// up the Lua interface on each call and push nothing when the host has none. Local time comes from
// the OS clock and is narrowed into VLLocalTime, with the day of the year computed here.
int ScriptGetTime(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua) return 0;
    lua->PushNumber(L, static_cast<VLTimer*>(library)->GetTime());
    return 1;
}

int ScriptGetLocalTime(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua) return 0;
    VLLocalTime now{};
    static_cast<VLTimer*>(library)->GetLocalTime(&now);
    const struct {
        const char* name;
        u32 value;
    } fields[] = {
        {"millisecond", now.millisecond}, {"second", now.second}, {"minute", now.minute}, {"hour", now.hour},
        {"day", now.day},                 {"month", now.month},   {"year", now.year},
    };
    // The seven fields become integer members of one table; dayOfYear is not among them.
    StructureMember members[7] = {};
    for (int i = 0; i < 7; ++i) {
        members[i].name = fields[i].name;
        members[i].type = STRUCT_MEMBER_INT;
        members[i].integer = static_cast<s32>(fields[i].value);
    }
    lua->PushStructure(L, members, 7, nullptr, 0);
    return 1;
}

const LuaFunctionDef kFunctions[] = {
    {"GetTime", ScriptGetTime,
     "() -> number: seconds since the engine started, with fractions"},
    {"GetLocalTime", ScriptGetLocalTime,
     "() -> {year, month, day, hour, minute, second, millisecond}: the local date and time"},
    {nullptr, nullptr},
};

const SLuaClassConstant kNoConstants[] = {{nullptr, 0, nullptr}};

bool IsLeapYear(u32 year)
{
    // Gregorian rule: 2024 is a leap year, 1900 is not, and 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

int VLTimer::QueryInterface(const u64* id, void** out)
{
    *out = nullptr;
    return 2;
}

int VLTimer::Init(int stage)
{
    if (stage == 0) {
        // Stage 0 fixes the zero point of GetTime, so running stage 0 again restarts the clock.
        vlos::QueryPerformanceFrequency(&frequency_);
        vlos::QueryPerformanceCounter(&start_);
    } else if (stage == 1) {
        if (IVLLua* lua = HostQuery<IVLLua>()) lua->RegisterLibrary("VLTime", this);
    }
    return 0;
}

double VLTimer::GetTime() const
{
    // Before Init stage 0 the frequency is still 0, so the result is 0 rather than a division by
    // zero.
    if (frequency_ <= 0) return 0.0;
    s64 now = 0;
    vlos::QueryPerformanceCounter(&now);
    // The difference is taken in unsigned arithmetic, then divided: 3,000,000 counts at a
    // frequency of 10,000,000 gives 0.3 seconds.
    const u64 counts = static_cast<u64>(now) - static_cast<u64>(start_);
    return static_cast<double>(counts) / static_cast<double>(frequency_);
}

float VLTimer::GetElapsed(float* stamp) const
{
    const double now = GetTime();
    const float elapsed = static_cast<float>(now - *stamp);
    *stamp = static_cast<float>(now);
    return elapsed;
}

double VLTimer::GetElapsed(double* stamp) const
{
    const double now = GetTime();
    const double elapsed = now - *stamp;
    *stamp = now;
    return elapsed;
}

int VLTimer::GetLocalTime(VLLocalTime* out) const
{
    vlos::OsSystemTime system{};
    vlos::GetLocalTime(&system);
    FromSystemTime(system, out);
    return 0;
}

u32 VLTimer::DayOfYear(u32 year, u32 month, u32 day)
{
    static const u32 kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    u32 days = 0;
    // Whole months before the given one are summed, never past December: for 1 March 2024 this
    // adds 31 and 29, giving 60.
    for (u32 m = 1; m < month && m <= 12; ++m) {
        days += kMonthDays[m - 1];
        if (m == 2 && IsLeapYear(year)) ++days;
    }
    // A day of 0 counts as the first of the month instead of wrapping the unsigned result.
    return day > 0 ? days + day - 1 : days;
}

void VLTimer::FromSystemTime(const vlos::OsSystemTime& system, VLLocalTime* out)
{
    out->millisecond = system.milliseconds;
    out->year = system.year;
    out->dayOfYear = DayOfYear(system.year, system.month, system.day);
    out->second = static_cast<u8>(system.second);
    out->minute = static_cast<u8>(system.minute);
    out->hour = static_cast<u8>(system.hour);
    out->day = static_cast<u8>(system.day);
    out->month = static_cast<u8>(system.month);
}

int VLTimer::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLTimer::GetConstants(const SLuaClassConstant** out)
{
    *out = kNoConstants;
    return 0;
}

} // namespace vlx
