#pragma once
#include "VLCutsceneParamType.h"

namespace vlx {

// A parameter value on its way into or out of an event. Texts and lists are
// borrowed from the event (reading) or from the caller (writing).
struct VLCutsceneParamValue {
    VLCutsceneParamType type = CUTSCENE_PARAM_INTEGER;
    union {
        s32 integer;
        u32 unsignedValue;
        float number;
        const char* text;
    };
    // Types 6 and 7: the expression text; a unit list: its unit indices (the count is `integer`).
    union {
        const char* expression;
        const s32* units;
    };

    VLCutsceneParamValue() : text(nullptr), expression(nullptr) {}
};

} // namespace vlx
