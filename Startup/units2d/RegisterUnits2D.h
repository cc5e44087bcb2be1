#pragma once
// Plugs the 2D unit classes into the unit factory's fixed built-in order.

namespace vlx {

void RegisterUnits2D();

} // namespace vlx
