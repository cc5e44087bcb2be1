#pragma once
// On X, SDL shows a message box from a child process that it waits for,
// taking no notice of the termination signals the program handles: the box
// would hold a stopped program until someone clicks it. While a box shows,
// the processes its thread forks die with the program, and a termination
// signal kills them, so the box returns as if it was closed.
namespace vlos {

class OsBoxProcess {
public:
    // A new run: boxes show again after an earlier stop.
    static void Reset();
    // For the termination signal handler (async-signal-safe): ends the box
    // shown and keeps any later box from showing.
    static void Stop();
    // Around the showing of a box, in the thread that shows it, one box at a
    // time. Begin is false when a stop came first: show nothing (no End then).
    static bool Begin();
    static void End();
};

} // namespace vlos
