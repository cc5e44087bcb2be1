#pragma once
// The editor's pick of a 3D unit drawn as a box (lights, nodes, emitters):
// only in editor mode (lights and nodes also not while playing), along the
// ray of the given camera or of the scene manager's active camera. Units at
// a point (lights, emitters) are drawn as an axis cross and picked by the box
// around it.
#include "vlx/VLMath.h"

namespace vlx {

class IVLGraphicDevice3D;
class IVLUnit;

// The box of half-side `half` around the centre.
VLBox BoxAround(const VLVector3& centre, float half);
// Three lines of length 2 through the point along the world axes.
void DrawEditorCross(IVLGraphicDevice3D* device, const VLVector3& at, u32 colour);

// True when the ray through the point meets the box; the distance written is
// the one from the ray's start to the box centre. Unless whilePlaying is
// set, the pick is false while the core is active.
bool PickEditorBox(const VLBox& box, const int* point, float* distance, IVLUnit* camera, bool whilePlaying);

} // namespace vlx
