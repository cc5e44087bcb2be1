#pragma once
// Plugs the "Sound" and "SoundEffect" classes into the unit factory's fixed
// built-in order.

namespace vlx {

void RegisterSoundUnits();

} // namespace vlx
