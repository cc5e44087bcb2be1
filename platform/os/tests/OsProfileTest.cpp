/*
 * Checks vlos's GetPrivateProfileString and GetPrivateProfileInt against a config.ini built from
 * kLines, once with "\n" and once with "\r\n" line ends. Section and key names match without
 * regard to case and with spaces trimmed. Values are trimmed and lose one pair of matching quotes,
 * the first of duplicate keys wins, lines starting with ';' and lines without '=' are skipped, and
 * results are cut to fit the buffer. Further tests cover a missing file, a zero-sized buffer, a
 * Windows-style path in another case and a UTF-8 byte order mark.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/os/OsProfile.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kLines[] = {
    "; leading comment=1",
    "[STARTUP]",
    "  VLX = data\\main.vlx   ",
    "APPLICATION_NAME=\"  My Game  \"",
    "Single='single'",
    "Mismatch=\"abc'",
    "OnlyQuote=\"",
    "PRIORITY=  -42xyz",
    "Plus=+17",
    "Letters=abc",
    "QuotedNumber=\"12\"",
    "Empty=",
    "Dup=first",
    "Dup=second",
    "  ;Commented=yes",
    "NoEquals",
    "Inline=value ; not a comment",
    "[ viewport ]",
    "SHOWFPS=1",
};

struct StringCase {
    const char* section;
    const char* key;
    const char* def;
    std::size_t size;
    const char* expected;
};

// size counts the terminator: "data\\main.vlx" into 5 gives "data", into 1 gives "", and the
// default "fallback" into 4 gives "fal". The default's trailing spaces are trimmed too, mismatched
// quotes stay, and a ';' after the value is kept as text.
const StringCase kStringCases[] = {
    {"STARTUP", "VLX", "", 256, "data\\main.vlx"},
    {"startup", "vlx", "", 256, "data\\main.vlx"},
    {"STARTUP", "application_name", "", 256, "  My Game  "},
    {"STARTUP", "Single", "", 256, "single"},
    {"STARTUP", "Mismatch", "", 256, "\"abc'"},
    {"STARTUP", "OnlyQuote", "", 256, "\""},
    {"STARTUP", "Empty", "def", 256, ""},
    {"STARTUP", "Dup", "", 256, "first"},
    {"STARTUP", "Commented", "def", 256, "def"},
    {"STARTUP", "NoEquals", "def", 256, "def"},
    {"STARTUP", "Inline", "", 256, "value ; not a comment"},
    {"STARTUP", "Missing", "fallback", 256, "fallback"},
    {"STARTUP", "Missing", "fallback  ", 256, "fallback"},
    {"NoSuchSection", "VLX", "d", 256, "d"},
    {"VIEWPORT", "ShowFps", "", 256, "1"},
    {"VIEWPORT", "VLX", "d", 256, "d"},
    {"STARTUP", "VLX", "", 5, "data"},
    {"STARTUP", "VLX", "", 1, ""},
    {"STARTUP", "Missing", "fallback", 4, "fal"},
};

struct IntCase {
    const char* section;
    const char* key;
    int def;
    int expected;
};

// Leading spaces are skipped and a sign accepted, digits are read up to the first non-digit
// ("-42xyz" gives -42), "abc" gives 0 rather than the default, quotes are removed first ("12"
// gives 12), and an empty value gives the default.
const IntCase kIntCases[] = {
    {"STARTUP", "PRIORITY", 128, -42},
    {"STARTUP", "Plus", 0, 17},
    {"STARTUP", "Letters", 5, 0},
    {"STARTUP", "QuotedNumber", 0, 12},
    {"STARTUP", "Empty", 7, 7},
    {"STARTUP", "Missing", 128, 128},
    {"viewport", "showfps", 0, 1},
};

class ProfileTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        std::string text;
        // The line end follows every line, the last included, so both parameter runs read
        // identical content.
        for (const char* line : kLines) text += std::string(line) + GetParam();
        dir_.Write("config.ini", text);
        path_ = dir_.File("config.ini");
    }

    vlxtest::TempDir dir_;
    std::string path_;
};

TEST_P(ProfileTest, StringsFollowTheWindowsRules)
{
    for (const StringCase& c : kStringCases) {
        char buffer[256];
        // Filled with 'X' so that a missing terminator shows up as trailing X characters in the
        // comparison.
        std::memset(buffer, 'X', sizeof buffer);
        const std::size_t count = vlos::GetPrivateProfileString(c.section, c.key, c.def, buffer, c.size, path_);
        EXPECT_STREQ(c.expected, buffer) << "[" << c.section << "] " << c.key << " size " << c.size;
        // The count is the number of characters copied, not counting the terminator, so it matches
        // the length of the expected text.
        EXPECT_EQ(std::strlen(c.expected), count) << "[" << c.section << "] " << c.key;
    }
}

TEST_P(ProfileTest, IntegersReadDecimalWithSign)
{
    for (const IntCase& c : kIntCases) {
        EXPECT_EQ(c.expected, vlos::GetPrivateProfileInt(c.section, c.key, c.def, path_))
            << "[" << c.section << "] " << c.key;
    }
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ProfileTest, testing::Values("\n", "\r\n"));

TEST(ProfileFileTest, MissingFileGivesTheDefault)
{
    vlxtest::TempDir dir;
    char buffer[16] = "untouched";
    // A missing file gives the default and its length, 3.
    EXPECT_EQ(3u, vlos::GetPrivateProfileString("A", "B", "def", buffer, sizeof buffer, dir.File("none.ini")));
    EXPECT_STREQ("def", buffer);
    EXPECT_EQ(9, vlos::GetPrivateProfileInt("A", "B", 9, dir.File("none.ini")));
}

TEST(ProfileFileTest, ZeroSizedBufferIsNotWritten)
{
    vlxtest::TempDir dir;
    dir.Write("a.ini", "[A]\nB=value\n");
    char buffer[1] = {'X'};
    // With size 0 nothing is written, not even a terminator, and 0 is returned.
    EXPECT_EQ(0u, vlos::GetPrivateProfileString("A", "B", "", buffer, 0, dir.File("a.ini")));
    EXPECT_EQ('X', buffer[0]);
}

TEST(ProfileFileTest, EngineStylePathIsResolved)
{
    vlxtest::TempDir dir;
    dir.Write("Config.INI", "[A]\nB=value\n");
    char buffer[16] = {};
    // The backslash path in another case still finds Config.INI.
    EXPECT_EQ(5u, vlos::GetPrivateProfileString("A", "B", "", buffer, sizeof buffer, dir.Path() + "\\config.ini"));
    EXPECT_STREQ("value", buffer);
}

TEST(ProfileFileTest, Utf8ByteOrderMarkIsSkipped)
{
    vlxtest::TempDir dir;
    // The byte order mark before the first section must not hide [A].
    dir.Write("a.ini", "\xEF\xBB\xBF[A]\nB=1\n");
    EXPECT_EQ(1, vlos::GetPrivateProfileInt("A", "B", 0, dir.File("a.ini")));
}

} // namespace
