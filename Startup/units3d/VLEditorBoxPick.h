#pragma once
// The editor's pick of a 3D unit drawn as a box (lights, nodes): only in
// editor mode and while not playing, along the ray of the given camera or
// of the scene manager's active camera.
#include "vlx/VLMath.h"

namespace vlx {

class IVLUnit;

// True when the ray through the point meets the box; the distance written is
// the one from the ray's start to the box centre.
bool PickEditorBox(const VLBox& box, const int* point, float* distance, IVLUnit* camera);

} // namespace vlx
