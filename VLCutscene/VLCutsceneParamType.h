#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

// The value types of event parameters. The codes are stored with the
// parameters of script-defined events: never renumber them.
enum VLCutsceneParamType : s32 {
    CUTSCENE_PARAM_INTEGER = 0,
    CUTSCENE_PARAM_FLOAT = 1,
    CUTSCENE_PARAM_STRING = 2,
    CUTSCENE_PARAM_UNIT = 3,
    CUTSCENE_PARAM_COLOR = 4,
    CUTSCENE_PARAM_UNIT_LIST = 5,
    CUTSCENE_PARAM_UNSIGNED_EXPRESSION = 6,
    CUTSCENE_PARAM_TIME = 7,
    CUTSCENE_PARAM_TEXT = 8,
    CUTSCENE_PARAM_PATH = 9,
};

} // namespace vlx
