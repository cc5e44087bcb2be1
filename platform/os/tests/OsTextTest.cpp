#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/os/OsText.h"

namespace {

struct TextCase {
    const char* ansi;
    const char* utf8;
};

const TextCase kPairs[] = {
    {"plain", "plain"},
    {"Caf\xE9", "Caf\xC3\xA9"},
    {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
    {"\x80", "\xE2\x82\xAC"},          // euro sign
    {"\x85", "\xE2\x80\xA6"},          // ellipsis
    {"\x8A\x9A", "\xC5\xA0\xC5\xA1"},  // S and s with caron
    {"\x92", "\xE2\x80\x99"},          // right single quotation mark
    {"\x99", "\xE2\x84\xA2"},          // trade mark
    {"\x9F", "\xC5\xB8"},              // Y with diaeresis
    {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // unassigned bytes
};

TEST(TextTest, ConvertsBothWays)
{
    for (const TextCase& c : kPairs) {
        EXPECT_EQ(c.utf8, vlos::AnsiToUtf8(c.ansi)) << c.utf8;
        EXPECT_EQ(c.ansi, vlos::Utf8ToAnsi(c.utf8)) << c.utf8;
    }
}

TEST(TextTest, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = vlos::AnsiToUtf8(all);
    EXPECT_EQ(all, vlos::Utf8ToAnsi(utf8));
    std::set<std::string> distinct;
    for (int b = 0x80; b < 0xA0; ++b) distinct.insert(vlos::AnsiToUtf8(std::string(1, static_cast<char>(b))));
    EXPECT_EQ(32u, distinct.size());
}

struct BadCase {
    const char* utf8;
    const char* ansi;
};

const BadCase kWithoutAnsiForm[] = {
    {"\xE6\x97\xA5", "?"},              // CJK character
    {"a\xF0\x9F\x98\x80" "b", "a?b"},   // emoji: one '?' for the whole sequence
    {"\x80", "?"},                      // stray continuation byte
    {"\xC3", "?"},                      // cut-off sequence
    {"\xC3" "A", "?A"},
    {"\xC0\xAF", "??"},                 // overlong '/'
    {"\xED\xA0\x80", "???"},            // surrogate
    {"\xF4\x90\x80\x80", "????"},       // beyond U+10FFFF
    {"\xFF", "?"},
    {"\xC2\x80", "?"},                  // U+0080 has no Windows-1252 byte
};

TEST(TextTest, CharactersWithoutAnsiFormBecomeQuestionMarks)
{
    for (const BadCase& c : kWithoutAnsiForm) EXPECT_EQ(c.ansi, vlos::Utf8ToAnsi(c.utf8)) << c.ansi;
}

} // namespace
