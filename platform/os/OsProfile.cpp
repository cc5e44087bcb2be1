/*
 * Reads string and integer values from ini files by the Windows profile rules. Each call opens the
 * file and scans it from the top through FindValue, so nothing is cached and a change to the file
 * shows on the next read. A path that holds a backslash is first turned into a native path by
 * ResolvePath. The found value is trimmed, loses one pair of matching quotes, and is then copied
 * out truncated or parsed as a wrapping 32-bit decimal.
 */
#include "OsProfile.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include "OsPath.h"

namespace vlos {

namespace {

// Newline is left out because getline has already removed it; '\r' is in so that lines of a CRLF
// file trim cleanly.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Only ASCII letters fold, so bytes from 0x80 up must match exactly.
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Callers hand in engine paths ("...\config.ini") as well as native ones.
std::string NativeProfilePath(const std::string& path)
{
    // "C:/x.ini" holds no backslash, so it passes through unchanged as a native path.
    return path.find('\\') != std::string::npos ? ResolvePath(path) : path;
}

// The raw value of [section] key, trimmed; false when the file, the section
// or the key is missing. Only the first section of a name is searched, and
// within it the first line of the key wins.
bool FindValue(const std::string& section, const std::string& key, const std::string& path, std::string* value)
{
    std::ifstream file(NativeProfilePath(path), std::ios::binary);
    if (!file) return false;
    const std::string wantedSection = Trim(section);
    const std::string wantedKey = Trim(key);
    std::string line;
    bool first = true;
    bool inSection = false;
    bool sectionSeen = false;
    while (std::getline(file, line)) {
        // The UTF-8 byte order mark is removed from the first line only, so a "[section]" there
        // still starts with '['.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        const std::string text = Trim(line);
        // A ';' counts as a comment only at the start of a trimmed line: "key=a ;b" gives the
        // value "a ;b".
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            // The last ']' closes the name, so "[a]b]" names the section "a]b". A header without
            // any ']' is skipped and does not end the current section.
            const std::size_t close = text.rfind(']');
            if (close == std::string::npos) continue;
            // Leaving the matched section ends the search, and sectionSeen keeps a later section
            // of the same name from being entered.
            if (inSection) return false;
            inSection = !sectionSeen && EqualsIgnoringCase(Trim(text.substr(1, close - 1)), wantedSection);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (EqualsIgnoringCase(Trim(text.substr(0, equals)), wantedKey)) {
            *value = Trim(text.substr(equals + 1));
            return true;
        }
    }
    return false;
}

std::string StripQuotes(const std::string& value)
{
    // "\"x\"" gives x; "'x\"" and a lone "\"" come back unchanged.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::size_t CopyOut(const std::string& text, char* buffer, std::size_t size)
{
    if (!buffer || size == 0) return 0;
    // With size 4 and text "hello", count is 3, the buffer holds "hel" and 3 is returned.
    const std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

} // namespace

std::size_t GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    char* buffer, std::size_t size, const std::string& path)
{
    std::string value;
    // Quotes are stripped from a found value but never from the default.
    if (FindValue(section, key, path, &value)) return CopyOut(StripQuotes(value), buffer, size);
    // Windows drops trailing blanks of the default as well.
    std::string fallback = def;
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
    return CopyOut(fallback, buffer, size);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& path)
{
    std::string value;
    // An empty value reads as the default too, as on Windows.
    if (!FindValue(section, key, path, &value)) return def;
    value = StripQuotes(value);
    // A value of "\"\"" strips to empty and so also gives def.
    if (value.empty()) return def;
    std::size_t pos = 0;
    while (pos < value.size() && IsBlank(value[pos])) ++pos;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '-' || value[pos] == '+')) {
        negative = value[pos] == '-';
        ++pos;
    }
    // Wraps like the 32-bit accumulation Windows does, without signed overflow.
    std::uint32_t result = 0;
    // Parsing stops at the first non-digit: "12abc" gives 12, and "abc" gives 0 rather than def.
    while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9') {
        result = result * 10u + static_cast<std::uint32_t>(value[pos] - '0');
        ++pos;
    }
    // "-5" becomes 0u - 5 = 4294967291, which converts to -5; "4294967297" wraps to 1.
    if (negative) result = 0u - result;
    return static_cast<int>(result);
}

} // namespace vlos
