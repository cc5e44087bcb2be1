#pragma once
// A disk that is full past a given size, made by the process's own file size
// limit: writes beyond it fail as on a full disk, with no privileges needed.
// The limit and the signal it would raise are restored when the object goes.
#include <sys/resource.h>
#include <csignal>

namespace vlxtest {

class ShortFileSystem {
public:
    explicit ShortFileSystem(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ShortFileSystem()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    ShortFileSystem(const ShortFileSystem&) = delete;
    ShortFileSystem& operator=(const ShortFileSystem&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

} // namespace vlxtest
