// The script library VLLog with windows at the ends of the number range.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "core/VLLog.h"
#include "LuaFixture.h"

namespace {

std::vector<std::pair<std::string, int>> g_lines; // text and window of each log line

void CollectWindow(const char* text, int, int extra) { g_lines.emplace_back(text, extra); }

class LogWindowTest : public vlxtest::LuaFixture {};

// A window past the int range is invalid like 7, rather than wrapped onto 0-3.
TEST_F(LogWindowTest, LogWindowsPastTheIntRangeAreInvalid)
{
    g_lines.clear();
    vlx::VLLog::Instance()->SetCallback(CollectWindow);
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "require('VLLog')"), "");
    ASSERT_EQ(Run(L, "VLLog.Log('a', 4294967297) VLLog.Log('b', 0/0) VLLog.Log('c', -4294967295) "
                     "VLLog.Log('d', 1e308) VLLog.Log('e', 3.5)"),
              "");
    const std::vector<std::pair<std::string, int>> expected = {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 3}};
    EXPECT_EQ(g_lines, expected);
    const std::string report = EngineDir() + "test.lua:1:Invalid log window index.";
    EXPECT_EQ(s_reports, std::vector<std::string>(4, report));
}

} // namespace
