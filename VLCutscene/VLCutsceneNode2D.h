#pragma once
#include "VLCutsceneNode.h"

namespace vlx {

// A 2D helper node; it starts at the centre of the screen.
class VLCutsceneNode2D final : public VLCutsceneNode {
public:
    int Attach(IVLUnknown* unit) override;
};

} // namespace vlx
