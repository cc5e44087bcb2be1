/*
 * Checks the script event catalog against the engine's sources. A scan gathers every quoted name
 * shaped like On plus an uppercase letter from the .cpp and .h files of the Startup, Keldrin and
 * VL-prefixed top folders, skipping test paths. The first test requires the catalog to list each
 * scanned name exactly once, with raisedOn and when text filled in, and to list no name the scan
 * missed. The second test requires every parsed argument type to be number, text or unit.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "scripting/VLScriptEventCatalog.h"
#include "tests/support/ScriptEventTypes.h"

namespace {

namespace fs = std::filesystem;

// Every event name quoted in the engine's and modules' sources (tests aside):
// what some unit may raise on a script.
std::set<std::string> EventNamesInSources()
{
    // Group 1 holds the bare name: "OnUpdate" yields OnUpdate, while "Onupdate" and unquoted names
    // do not match.
    const std::regex quoted("\"(On[A-Z][A-Za-z0-9]*)\"");
    std::set<std::string> names;
    for (const fs::directory_entry& top : fs::directory_iterator(VELMORA_SOURCE_DIR)) {
        const std::string folder = top.path().filename().string();
        // rfind at position 0 tests for a prefix, so VLCore is scanned and a folder such as Tools
        // is not.
        if (!top.is_directory() || (folder != "Startup" && folder != "Keldrin" && folder.rfind("VL", 0) != 0))
            continue;
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(top.path())) {
            const std::string path = file.path().string();
            const std::string ext = file.path().extension().string();
            // Names quoted only in test code are not counted as raised.
            if (path.find("/tests/") != std::string::npos || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            const std::string body = text.str();
            for (std::sregex_iterator it(body.begin(), body.end(), quoted), end; it != end; ++it)
                names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(ScriptEventCatalogTest, ListsExactlyTheEventsTheSourcesRaise)
{
    std::size_t count = 0;
    const vlx::VLScriptEventInfo* events = vlx::VLScriptEventCatalog::Events(&count);
    std::set<std::string> listed;
    for (std::size_t i = 0; i < count; ++i) {
        // insert's second is false for a name already seen, so a duplicate fails here.
        EXPECT_TRUE(listed.insert(events[i].name).second) << events[i].name << " is listed twice";
        EXPECT_NE(std::string(events[i].raisedOn), "") << events[i].name;
        EXPECT_NE(std::string(events[i].when), "") << events[i].name;
    }
    const std::set<std::string> raised = EventNamesInSources();
    // Stops with one failure when the scan finds nothing, instead of reporting every listed event
    // as never raised.
    ASSERT_FALSE(raised.empty());
    for (const std::string& name : raised) EXPECT_TRUE(listed.count(name)) << name << " is raised but not listed";
    for (const std::string& name : listed) EXPECT_TRUE(raised.count(name)) << name << " is listed but never raised";
}

// The tests that raise events through the engine hold what it passes against
// these types: an argument without one could not be checked.
TEST(ScriptEventCatalogTest, EveryArgumentGivesItsScriptType)
{
    const std::set<std::string> known{"number", "text", "unit"};
    std::size_t count = 0;
    const vlx::VLScriptEventInfo* events = vlx::VLScriptEventCatalog::Events(&count);
    for (std::size_t i = 0; i < count; ++i)
        for (const std::string& type : vlxtest::CatalogArgumentTypes(events[i].name))
            EXPECT_TRUE(known.count(type)) << events[i].name << ": " << events[i].arguments;
    // OnInit takes no arguments, so its parsed list is empty.
    EXPECT_EQ(vlxtest::CatalogArgumentTypes("OnInit"), std::vector<std::string>{});
    EXPECT_EQ(vlxtest::CatalogArgumentTypes("OnUpdate"), (std::vector<std::string>{"number", "number"}));
    EXPECT_EQ(vlxtest::CatalogArgumentTypes("OnMouseMove"), (std::vector<std::string>{"number", "number"}));
}

} // namespace
