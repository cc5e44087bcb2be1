#pragma once
#include "VLTypes.h"

namespace vlx {

enum ScriptArgType : s32 {
    SCRIPT_ARG_NONE = 0,
    SCRIPT_ARG_INTEGER = 1,
    SCRIPT_ARG_FLOAT = 2,
    SCRIPT_ARG_STRING = 3,
    SCRIPT_ARG_BOOLEAN = 4,
    SCRIPT_ARG_UNIT = 5,
};

// A typed argument or result of a script call. The value is pointer-sized so
// that a text can travel in it.
struct SScriptArg {
    s32 type = SCRIPT_ARG_NONE;
    union {
        s32 integer;
        float number;
        const char* text;
        bool boolean;
        s32 unitIndex;
    };

    SScriptArg() : text(nullptr) {}
};

} // namespace vlx
