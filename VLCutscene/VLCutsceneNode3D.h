#pragma once
#include "VLCutsceneNode.h"

namespace vlx {

// A 3D helper node; it starts at the origin.
class VLCutsceneNode3D final : public VLCutsceneNode {
};

} // namespace vlx
