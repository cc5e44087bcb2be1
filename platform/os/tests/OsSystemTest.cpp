/*
 * Checks the OS layer's locale, process, clock and CPU queries against what POSIX calls report
 * directly. ScopedEnv swaps environment variables for each case and restores them when it goes out
 * of scope. Priorities are read back with getpriority, so each test compares the layer's answer
 * with the system's own view.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/OsClock.h"
#include "platform/os/OsCpu.h"
#include "platform/os/OsLocale.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsThread.h"
#include "tests/support/TempDir.h"

namespace {

// Sets or (for null) removes an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into old_ because the pointer getenv returns may not survive the
        // setenv below; had_ separates an unset variable from one set to empty.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was absent before is removed again rather than left set to an empty
        // string.
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

struct LocaleCase {
    const char* all;
    const char* messages;
    const char* lang;
    bool french;
};

// Each row gives LC_ALL, LC_MESSAGES and LANG, with null meaning unset. As the rows show, the
// first variable that is set and non-empty decides, so C in LC_ALL beats fr_FR and empty strings
// are passed over. Only lower-case fr counts, so FR_fr is not French.
const LocaleCase kLocaleCases[] = {
    {"fr_FR.UTF-8", nullptr, nullptr, true},
    {nullptr, "fr_CA", "en_US.UTF-8", true},
    {nullptr, nullptr, "fr_BE", true},
    {"", "", "fr", true},
    {"en_GB", nullptr, "fr_FR", false},
    {"C", "fr_FR", "fr_FR", false},
    {nullptr, "de_DE", "fr_FR", false},
    {nullptr, nullptr, nullptr, false},
    {nullptr, nullptr, "FR_fr", false},
};

TEST(LocaleTest, FrenchUserFromTheFirstLanguageVariableSet)
{
    for (const LocaleCase& c : kLocaleCases) {
        // The guards are rebuilt on each pass, so every case starts from the environment as it was
        // before the test and restores it at the end of the pass.
        ScopedEnv all("LC_ALL", c.all);
        ScopedEnv messages("LC_MESSAGES", c.messages);
        ScopedEnv lang("LANG", c.lang);
        const unsigned short id = vlos::GetUserDefaultLangID();
        // French is judged by the low ten bits of the ID being 12; the streamed values name the
        // case that failed.
        EXPECT_EQ(c.french, (id & 0x3FF) == 12) << (c.all ? c.all : "-") << " / " << (c.messages ? c.messages : "-")
                                                 << " / " << (c.lang ? c.lang : "-");
        // The full ID must be exactly 0x040C for the French cases and 0x0409 for every other case.
        EXPECT_EQ(c.french ? 0x040C : 0x0409, id);
    }
}

TEST(ProcessTest, CurrentDirectoryHasNoTrailingSlash)
{
    vlxtest::TempDir dir;
    vlxtest::ScopedCurrentDirectory here(dir.Path());
    // The native directory must equal the canonical current path, which has no trailing slash; the
    // root is the one case where the slash is the whole path.
    EXPECT_EQ(std::filesystem::current_path().string(), vlos::GetCurrentDirectoryNative());
    vlxtest::ScopedCurrentDirectory root("/");
    EXPECT_EQ("/", vlos::GetCurrentDirectoryNative());
}

int NiceOfCallingThread()
{
    // getpriority can legitimately return -1, so errno is cleared before the call and checked
    // after it; on failure -100 is returned, which WaitThenReportNice turns into exit code 0.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : -100;
}

unsigned WaitThenReportNice(void* argument)
{
    auto event = static_cast<vlos::OsEventHandle>(argument);
    vlos::WaitForMultipleEvents(1, &event, vlos::OS_INFINITE);
    // Adding 100 keeps negative nice values representable as an unsigned exit code; for example,
    // nice 19 is reported as 119.
    return static_cast<unsigned>(NiceOfCallingThread() + 100);
}

TEST(ProcessTest, PriorityClassReachesThreadsAlreadyRunning)
{
    // An unprivileged process cannot lower its nice value, so a starting value above 10 would make
    // the step to 10 fail.
    if (NiceOfCallingThread() > 10) GTEST_SKIP() << "already below the tested priorities";
    EXPECT_FALSE(vlos::SetPriorityClass(12345));
    vlos::OsEventHandle go = vlos::CreateEvent();
    // The thread exists before any class change and blocks on go, so its report shows whether a
    // later change reaches threads that are already running.
    vlos::OsThreadHandle thread = vlos::CreateThread(WaitThenReportNice, go);
    ASSERT_NE(nullptr, thread);
    EXPECT_TRUE(vlos::SetPriorityClass(0x4000));
    EXPECT_EQ(10, NiceOfCallingThread());
    EXPECT_TRUE(vlos::SetPriorityClass(0x40));
    EXPECT_EQ(19, NiceOfCallingThread());
    // The thread is released only after the class has reached nice 19, so it must report 119.
    vlos::SetEvent(go);
    unsigned code = vlos::OS_STILL_ACTIVE;
    while ((code = vlos::GetExitCodeThread(thread)) == vlos::OS_STILL_ACTIVE) vlos::Sleep(1);
    EXPECT_EQ(119u, code);
    vlos::CloseThread(thread);
    vlos::CloseEvent(go);
}

TEST(ClockTest, CounterIsMonotonicNanoseconds)
{
    std::int64_t frequency = 0;
    ASSERT_TRUE(vlos::QueryPerformanceFrequency(&frequency));
    // A frequency of 1e9 means counter ticks are nanoseconds, so the 15 ms sleep must span at
    // least 15,000,000 ticks.
    EXPECT_EQ(1000000000, frequency);
    std::int64_t before = 0;
    std::int64_t after = 0;
    const unsigned ticksBefore = vlos::GetProcessMilliseconds();
    ASSERT_TRUE(vlos::QueryPerformanceCounter(&before));
    vlos::Sleep(15);
    ASSERT_TRUE(vlos::QueryPerformanceCounter(&after));
    EXPECT_GE(after - before, 15000000);
    EXPECT_GE(vlos::GetProcessMilliseconds() - ticksBefore, 15u);
    EXPECT_FALSE(vlos::QueryPerformanceCounter(nullptr));
}

TEST(ClockTest, LocalTimeMatchesTheCalendar)
{
    // The test retries when the minute differs between time() and GetLocalTime, so the other
    // fields are compared only when both reads fall in the same minute; three misses in a row
    // fail.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const time_t now = time(nullptr);
        tm expected{};
        localtime_r(&now, &expected);
        vlos::OsSystemTime local{};
        vlos::GetLocalTime(&local);
        if (static_cast<int>(local.minute) != expected.tm_min) continue;
        EXPECT_EQ(static_cast<unsigned>(expected.tm_year + 1900), local.year);
        EXPECT_EQ(static_cast<unsigned>(expected.tm_mon + 1), local.month);
        EXPECT_EQ(static_cast<unsigned>(expected.tm_mday), local.day);
        EXPECT_EQ(static_cast<unsigned>(expected.tm_wday), local.dayOfWeek);
        EXPECT_EQ(static_cast<unsigned>(expected.tm_hour), local.hour);
        EXPECT_LT(local.milliseconds, 1000u);
        return;
    }
    FAIL() << "the minute kept changing";
}

TEST(CpuTest, CountAndFeatureBits)
{
    // The count must match the processors currently online, not the configured ones.
    EXPECT_EQ(static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)), vlos::GetProcessorCount());
#if defined(__x86_64__)
    EXPECT_TRUE(vlos::HasCpuid());
    const unsigned sse2 = 1u << 26;
    EXPECT_TRUE(vlos::CpuidFeatureEdx() & sse2) << "every x86-64 processor has SSE2";
#endif
}

} // namespace
