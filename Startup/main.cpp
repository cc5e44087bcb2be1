// Startup: the game program. Reads config.ini from the current directory, loads
// the modules and the main project, and runs the frame loop until the player quits.
#include "core/StartupApplication.h"
#include "platform/os/OsMessage.h"

int main()
{
    if (vlx::InitApplication()) vlx::RunMainLoop();
    vlx::ShutdownApplication();
    vlos::PostQuitMessage(0);
    return 0;
}
