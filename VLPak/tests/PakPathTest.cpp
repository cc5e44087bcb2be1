#include <gtest/gtest.h>
#include "VLPakInterface.h"

using vlx::VLPakInterface;

namespace {

TEST(PakPathTest, NormalisedPathsAreLowerCaseAndRelativeToTheRoot)
{
    const struct {
        const char* path;
        const char* root;
        const char* expected;
    } cases[] = {
        {"C:\\Game\\data\\x.lua", "c:\\game\\", "data\\x.lua"},
        {"data\\x.lua", "c:\\game\\", "data\\x.lua"},
        {"Textures\\Wall.TGA", "", "textures\\wall.tga"},
        // Only a whole root is cut.
        {"config.lua", "c:\\game\\", "config.lua"},
        {"c:\\gamedata\\x", "c:\\game\\", "c:\\gamedata\\x"},
        {"C:\\Other\\x", "c:\\game\\", "c:\\other\\x"},
        // Doubled separators become one, except a pair at the very start.
        {"data\\\\x.lua", "", "data\\x.lua"},
        {"c:\\game\\\\data\\\\x", "c:\\game\\", "data\\x"},
        {"a\\\\\\\\b", "", "a\\\\b"},
        {"\\\\server\\share", "", "\\\\server\\share"},
        // Letters outside A-Z keep their bytes.
        {"\xC9t\xC9\\A", "", "\xC9t\xC9\\a"},
    };
    for (const auto& c : cases) EXPECT_EQ(VLPakInterface::NormalisePath(c.path, c.root), c.expected) << c.path;
}

TEST(PakPathTest, PatternsMatchLikeTheDiskWithinOneFolder)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"a*", "ab", true},
        {"a*", "a", false}, // a star takes at least one character
        {"*.lua", "x.lua", true},
        {"*.lua", "a.b.lua", true}, // the star gives back what a later part needs
        {"*.lua", "a.lua.txt", false},
        {"data\\*", "data\\x.lua", true},
        {"data\\*", "data\\sub", true},
        {"data\\*", "data\\sub\\x.lua", false}, // never across a separator
        {"data\\*", "data", false},
        {"*\\*.tga", "textures\\wall.tga", true},
        {"*\\*.tga", "a\\b\\wall.tga", false},
        {"*", "", false},
        {"", "", true},
        {"x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VLPakInterface::MatchPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

} // namespace
