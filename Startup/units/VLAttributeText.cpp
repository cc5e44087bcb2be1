/*
 * Holds the shared text conversions for attribute values: decimal and hexadecimal integers, floats
 * and the word true. Each is done the same way everywhere a value meets text.
 */
#include "VLAttributeText.h"
#include <cstdio>
#include <locale>
#include <sstream>

namespace vlx {
namespace attribute_text {

u32 ParseU32(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    u32 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + static_cast<u32>(text[i] - '0');
    // A minus wraps the value: "-1" gives 0u - 1 = 4294967295.
    return negative ? 0u - value : value;
}

std::string FormatFloat(float value)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point a dot, whatever the program's global locale is.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

float ParseFloat(const std::string& text)
{
    std::istringstream in(text);
    // Read with the classic locale as well, so "1.5" parses the same everywhere.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // A failed read, such as "abc", gives 0.
    if (in.fail()) return 0.0f;
    return static_cast<float>(value);
}

std::string FormatColor(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

u32 ParseColor(const std::string& text)
{
    u32 value = 0;
    for (char c : text) {
        u32 digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<u32>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<u32>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<u32>(c - 'A' + 10);
        }
        // For example "1g2" gives 0x1, then 0x10, then 0x102.
        value = (value << 4) + digit;
    }
    return value;
}

bool IsTrueText(const std::string& text)
{
    // Any other length fails before the letters are looked at.
    if (text.size() != 4) return false;
    static const char kTrue[] = "true";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kTrue[i]) return false;
    }
    return true;
}

} // namespace attribute_text
} // namespace vlx
