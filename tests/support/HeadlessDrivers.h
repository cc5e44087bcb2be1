#pragma once
// The settings under which the engine starts without a screen, a sound card
// or a dialog: an offscreen window, the null sound driver, errors that are
// written and not shown, and the runtime folder SDL asks for.
#include <cstdlib>
#include <string>

namespace vlxtest {

inline void UseHeadlessDrivers(const std::string& runtimeFolder)
{
    setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("VELMORA_NO_DIALOGS", "1", 1);
}

} // namespace vlxtest
