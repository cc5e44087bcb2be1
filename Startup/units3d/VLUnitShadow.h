#pragma once
// The colour the scene manager fills volumetric shadows with (class
// "Shadow"), set each frame by the active Shadow units it collects.
#include "units/VLUnit.h"

namespace vlx {

class VLUnitFactory;

class VLUnitShadow : public VLUnit {
public:
    static constexpr u64 kClassUid = 0x003B41811ED86786ull;
    static constexpr u64 kColorUid = 0x0051A8139D36AD94ull;

    VLUnitShadow() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // VLUnit
    int Init() override;
    // The base submission, then, while active, the scene's shadow colour.
    int SubmitForRender(bool* keepGoing, int layerIndex) override;

    u32 Colour() const { return colour_; }

private:
    u32 colour_ = 0x80000000u;
};

} // namespace vlx
