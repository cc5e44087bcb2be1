/*
 * Binds "Play", "Pause" and "Stop" as script functions of the "Sound" class. Each one forwards to
 * the matching method of the VLUnitSound it is called on and pushes no script results. Register
 * must run after the class is declared, because it takes the declared class index.
 */
#include "VLUnitSoundScriptMethods.h"
#include "VLUnitSound.h"
#include "units/VLUnitScriptBinding.h"

namespace vlx {

void VLUnitSoundScriptMethods::Register(int classIndex)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    // Registers nothing when there is no script binding, or when the class failed to declare and
    // the index is negative.
    if (!lua || classIndex < 0) return;
    lua->RegisterClassFunction(classIndex, "Play", Play,
                               "(): plays the sound (looping when Loop is set); after Pause it resumes");
    lua->RegisterClassFunction(classIndex, "Pause", Pause, "(): pauses the sound where it is");
    lua->RegisterClassFunction(classIndex, "Stop", Stop,
                               "(): stops the sound; the next Play starts from the beginning");
}

// Without a sound device or a loaded sound the calls do nothing.
int VLUnitSoundScriptMethods::Play(lua_State*, IVLUnit* unit, int*)
{
    // A unit that is not a VLUnitSound is ignored, and the call still returns 0 to the script.
    if (VLUnitSound* sound = dynamic_cast<VLUnitSound*>(unit)) sound->Play();
    return 0;
}

int VLUnitSoundScriptMethods::Pause(lua_State*, IVLUnit* unit, int*)
{
    if (VLUnitSound* sound = dynamic_cast<VLUnitSound*>(unit)) sound->Pause();
    return 0;
}

int VLUnitSoundScriptMethods::Stop(lua_State*, IVLUnit* unit, int*)
{
    if (VLUnitSound* sound = dynamic_cast<VLUnitSound*>(unit)) sound->Stop();
    return 0;
}

} // namespace vlx
