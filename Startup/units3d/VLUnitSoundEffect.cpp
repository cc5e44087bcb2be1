/*
 * Declares the "SoundEffect" class to the unit factory as a child of "Unit", whose units are
 * created as plain VLUnitSoundEffect objects.
 */
#include "VLUnitSoundEffect.h"
#include "units/VLUnitFactory.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

VLUnit* VLUnitSoundEffect::Create() { return new VLUnitSoundEffect(); }

int VLUnitSoundEffect::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "SoundEffect";
    infos.description = "Base class for sound effect classes";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitSoundEffect::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    // Returns -1 without registering when "Unit" is not yet declared, and also when registration
    // fails; otherwise returns the factory's new class index.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    return classIndex;
}

} // namespace vlx
