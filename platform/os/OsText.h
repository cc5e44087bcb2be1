#pragma once
// Conversions between the engine's Windows-1252 texts and UTF-8.
#include <string>

namespace vlos {

std::string AnsiToUtf8(const std::string& ansi);
// Characters without a Windows-1252 form become '?'.
std::string Utf8ToAnsi(const std::string& utf8);

} // namespace vlos
