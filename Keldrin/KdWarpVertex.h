#pragma once
// The vertex of a warp quad: the engine's 36-byte vertex of drawing from memory.
#include "vlx/VLMath.h"

namespace vlx {

typedef VLVertex KdWarpVertex;

} // namespace vlx
