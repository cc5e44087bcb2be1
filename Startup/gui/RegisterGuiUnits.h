#pragma once
// Plugs the GUI unit classes into the unit factory's fixed built-in order.

namespace vlx {

void RegisterGuiUnits();

} // namespace vlx
