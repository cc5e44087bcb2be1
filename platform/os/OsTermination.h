#pragma once
// Requests to end the program that come from outside it: on Linux the
// termination and interrupt signals (a desktop's log-out, kill, Ctrl+C).
// Without a handler SDL turns them into a quit event, which only the message
// pump sees: a main thread held by a script would never see it.
namespace vlos {

typedef void (*OsTerminationHandler)();

// The handler runs in signal context: it may only touch lock-free atomics and
// async-signal-safe calls. Null gives the signals back their default action.
// While a handler is set, a signal also ends the message box shown, and no
// box shows after it.
void SetTerminationHandler(OsTerminationHandler handler);

// Takes the platform's pending events in and tells whether a close of a
// window, or a quit, waits among them; none of them is taken out. For the main
// thread, while something other than the message pump holds it.
bool IsClosePending();

} // namespace vlos
