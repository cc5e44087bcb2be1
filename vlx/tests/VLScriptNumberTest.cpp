#include <limits>
#include <gtest/gtest.h>
#include "vlx/VLScriptNumber.h"

// A script's number becomes 0 where no 64-bit integer holds it (NaN, the
// infinities, the far ends), and keeps its low 32 bits everywhere else.
TEST(ScriptNumberTest, TruncatesToTheLow32BitsOrGivesZeroOutsideTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int expected;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::quiet_NaN(), 0},
        {inf, 0},
        {-inf, 0},
        {9.2e18, 0},
        {-9.2e18, 0},
        {1e300, 0},
        {9.1e18, static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(9.1e18)))},
        {-2.9, -2},
        {2.9, 2},
        {4294967295.0, -1},
        {static_cast<double>(0xFF8040C0u), static_cast<int>(0xFF8040C0u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(vlx::TruncateToInt(c.value), c.expected);
    }
}
