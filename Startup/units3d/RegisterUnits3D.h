#pragma once
// Plugs the 3D unit classes, the camera, light, shader, shadow and node
// classes into the unit factory's fixed built-in order.

namespace vlx {

void RegisterUnits3D();

} // namespace vlx
