#pragma once
// A private X server (Xvfb) for a test that needs a real display where there
// is none: started on a free display number, stopped with the object.
#include <sys/types.h>
#include <string>

namespace vlxtest {

class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", empty when the server did not start.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace vlxtest
