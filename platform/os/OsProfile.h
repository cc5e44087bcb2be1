#pragma once
// GetPrivateProfileString/Int stand-ins with the Windows rules: sections and
// keys compared without regard to case, values trimmed, one pair of
// surrounding quotes stripped, at most size - 1 characters copied.
#include <cstddef>
#include <string>

namespace vlos {

// Returns the number of characters copied into buffer (always zero-terminated when size > 0).
std::size_t GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    char* buffer, std::size_t size, const std::string& path);
// Decimal value with optional sign after leading blanks; def when the key is missing.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& path);

} // namespace vlos
