#pragma once
// The base class "SoundEffect" on which the sound module registers its effect
// classes. Its units are plain units; the effect lives in the module object
// that each one carries, and Sound units find it by asking the unit.
#include "units/VLUnit.h"

namespace vlx {

class VLUnitSoundEffect : public VLUnit {
public:
    static constexpr u64 kClassUid = 0x003C288F60977A04ull;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();
};

} // namespace vlx
