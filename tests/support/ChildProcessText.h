#pragma once
// Runs work in a child process and returns the text it made: the engine it
// starts there leaves this process clean for the test it runs. The child's
// own output goes nowhere, so a test list on standard output stays whole.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vlxtest {

// Starts `work` in a child process; the read end of the pipe it writes its text to, -1 on failure.
inline int StartChildProcess(const std::function<std::string()>& work, pid_t* pid)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    *pid = fork();
    if (*pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string text = work();
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    if (*pid < 0) {
        close(fds[0]);
        return -1;
    }
    return fds[0];
}

inline std::string ChildProcessText(const std::function<std::string()>& work)
{
    pid_t pid = -1;
    const int fd = StartChildProcess(work, &pid);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

// Each work in a child process of its own, at most `atOnce` of them at a
// time; their texts in the order of the works.
inline std::vector<std::string> ChildProcessTexts(const std::vector<std::function<std::string()>>& works,
                                                  std::size_t atOnce)
{
    struct Running {
        std::size_t work;
        pid_t pid;
        int fd;
    };
    std::vector<std::string> texts(works.size());
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < works.size() || !running.empty()) {
        while (next < works.size() && running.size() < atOnce) {
            pid_t pid = -1;
            const int fd = StartChildProcess(works[next], &pid);
            if (fd >= 0) running.push_back({next, pid, fd});
            ++next;
        }
        if (running.empty()) continue;
        std::vector<pollfd> polled;
        for (const Running& child : running) polled.push_back({child.fd, POLLIN, 0});
        if (poll(polled.data(), polled.size(), -1) < 0) continue;
        for (std::size_t i = polled.size(); i-- > 0;) {
            if (!polled[i].revents) continue;
            char buffer[65536];
            const ssize_t n = read(running[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[running[i].work].append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            close(running[i].fd);
            int status = 0;
            waitpid(running[i].pid, &status, 0);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return texts;
}

} // namespace vlxtest
