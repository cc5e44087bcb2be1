#include "OsLocale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace vlos {

namespace {

constexpr unsigned short kLangFrench = 0x040C;
constexpr unsigned short kLangEnglishUs = 0x0409;

// The language of messages as the C library would choose it, without
// setlocale: the first variable set to a non-empty value counts.
const char* MessagesLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

} // namespace

unsigned short GetUserDefaultLangID()
{
    return std::strncmp(MessagesLanguage(), "fr", 2) == 0 ? kLangFrench : kLangEnglishUs;
}

} // namespace vlos
