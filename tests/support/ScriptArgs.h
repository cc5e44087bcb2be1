#pragma once
// Arguments for a script call or event raised by a test, as the engine passes
// them. A text argument points at its characters: they must outlive the call.
#include <string>
#include "vlx/SScriptArg.h"

namespace vlxtest {

inline vlx::SScriptArg TextArg(const char* text)
{
    vlx::SScriptArg a;
    a.type = vlx::SCRIPT_ARG_STRING;
    a.text = text;
    return a;
}

inline vlx::SScriptArg TextArg(const std::string& text) { return TextArg(text.c_str()); }
vlx::SScriptArg TextArg(std::string&&) = delete;

inline vlx::SScriptArg IntegerArg(int value)
{
    vlx::SScriptArg a;
    a.type = vlx::SCRIPT_ARG_INTEGER;
    a.integer = value;
    return a;
}

} // namespace vlxtest
