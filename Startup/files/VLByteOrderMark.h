#pragma once
// Text editors save UTF-8 with a byte order mark in front; neither the XML
// parser nor Lua knows the mark, and both would refuse the file at its first
// byte.
#include <string>

namespace vlx {

inline void SkipByteOrderMark(std::string* text)
{
    static const char kMark[] = "\xEF\xBB\xBF";
    if (text->compare(0, sizeof(kMark) - 1, kMark) == 0) text->erase(0, sizeof(kMark) - 1);
}

} // namespace vlx
