#pragma once
#include <cstring>
#include <string>

namespace vlx {

// The whole extension equals `name` (lower case) without regard to ASCII letter case.
inline bool IsSoundExtension(const std::string& extension, const char* name)
{
    if (extension.size() != std::strlen(name)) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

} // namespace vlx
