#pragma once
// Number and text conversions of attribute values: the same rules wherever a
// value is read from or shown as text.
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {
namespace attribute_text {

// Leading blanks, an optional sign, decimal digits, taken modulo 2^32; text
// without digits gives 0.
u32 ParseU32(const std::string& text);
// The default formatting of a stream: six significant digits.
std::string FormatFloat(float value);
// A decimal floating-point number, 0 when the text holds none.
float ParseFloat(const std::string& text);
// Eight lower-case hexadecimal digits.
std::string FormatColor(u32 value);
// Each of 0-9, a-f, A-F adds its value to the result shifted four bits left;
// any other character counts as 0; the last eight digits remain.
u32 ParseColor(const std::string& text);
// "true" without regard to case.
bool IsTrueText(const std::string& text);

} // namespace attribute_text
} // namespace vlx
