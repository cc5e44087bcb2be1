#pragma once
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

// Card families of VLVideoCardInfo::family.
enum VLCardFamily : s32 {
    VL_CARD_ATI = 0,
    VL_CARD_NVIDIA = 1,
    VL_CARD_INTEL = 2,
    VL_CARD_SIS = 3,
    VL_CARD_MATROX = 4,
    VL_CARD_S3 = 5,
    VL_CARD_OTHER = 6,
};

// The device's record of the video card of its adapter.
struct VLVideoCardInfo {
    s32 family = VL_CARD_OTHER;
    s32 level = 129;        // model number from the device tables; 129 when not in them
    std::string description;
    s32 memorySize = 0;     // megabytes; 0 when no size was found
};

} // namespace vlx
