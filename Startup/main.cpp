// Startup: the game program. Reads config.ini from the current directory, loads
// the modules and the main project, and runs the frame loop until the player quits.
// Exits with the code of the start-up error shown (1-7), 0 after a normal run.
#include "core/StartupApplication.h"
#include "platform/os/OsMessage.h"

int main()
{
    if (vlx::InitApplication()) vlx::RunMainLoop();
    vlx::ShutdownApplication();
    vlos::PostQuitMessage(0);
    return vlx::GetStartupErrorCode();
}
