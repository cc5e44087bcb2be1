/*
 * Hands the unit factory the declaration functions of "Sound" and "SoundEffect" at fixed positions
 * of its built-in list; it declares no class itself.
 */
#include "VLUnitSoundRegistration.h"
#include "VLUnitSound.h"
#include "VLUnitSoundEffect.h"
#include "units/VLUnitFactory.h"

namespace vlx {

void RegisterSoundUnits()
{
    VLUnitFactory::SetBuiltinDeclaration(13, &VLUnitSound::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(27, &VLUnitSoundEffect::DeclareClass);
}

} // namespace vlx
