#pragma once
// A window manager (Debian's openbox) on a test's X server, as a desktop has
// one: it frames windows and does what they ask of the desktop, full screen
// among it. Started with the object, stopped with it.
#include <sys/types.h>
#include <string>

namespace vlxtest {

class XWindowManager {
public:
    explicit XWindowManager(const std::string& display);
    ~XWindowManager();
    XWindowManager(const XWindowManager&) = delete;
    XWindowManager& operator=(const XWindowManager&) = delete;

    // Whether it manages the display: it has named its own check window on
    // the root window, as the desktop conventions have a manager announce itself.
    bool Manages() const { return manages_; }

private:
    pid_t pid_ = -1;
    bool manages_ = false;
};

} // namespace vlxtest
