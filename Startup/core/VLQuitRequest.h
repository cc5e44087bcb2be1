#pragma once
// A request to quit that may arrive while a script holds the main thread: a
// termination signal, or the window's close seen by a poll from inside the
// running script. The frame loop ends on it; the script binding installs the
// interrupt that makes the running script stop with an error.
#include <atomic>

namespace vlx {

class VLQuitRequest {
public:
    typedef void (*Interrupt)();
    typedef bool (*ClosePoll)();

    // Safe inside a signal handler and from any thread.
    static void Raise();
    // From any thread: the running script, if any, is to look for a close
    // (Poll) soon. Safe inside a signal handler.
    static void RequestPoll();
    // On the main thread, from inside a running script: true when a quit is
    // pending, after asking the close poll when none was.
    static bool Poll();
    // Inline: every script call asks it.
    static bool IsPending() { return pending_.load(); }
    // The pending flag itself, for those who poll a flag; it lives as long as the program.
    static const std::atomic<bool>* PendingFlag();
    static void Clear();

    static void SetInterrupt(Interrupt interrupt);
    static void SetClosePoll(ClosePoll poll);

private:
    static std::atomic<bool> pending_;
};

} // namespace vlx
