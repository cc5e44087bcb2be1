/*
 * Starts Xvfb with a 1024x768x24 screen and no TCP listening. It tells Xvfb, through -displayfd 3,
 * to report its display number through a pipe. The constructor reads that number byte by byte and
 * sets display_ to ":N" only when a newline ends a run of digits. The destructor terminates and
 * reaps the server whenever pid_ is positive.
 */
#include "XvfbServer.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cctype>
#include <string>

extern char** environ;

namespace vlxtest {

namespace {

// The server writes its display number and a newline to this descriptor once it accepts clients.
constexpr int kDisplayFd = 3;

} // namespace

XvfbServer::XvfbServer()
{
    int ready[2];
    // If no pipe can be made, pid_ stays -1 and display_ stays empty.
    if (pipe(ready) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "Xvfb";
    char displayFd[] = "-displayfd";
    char fd[] = "3";
    char screenOption[] = "-screen";
    char screen[] = "0";
    char mode[] = "1024x768x24";
    char noTcp[] = "-nolisten";
    char tcp[] = "tcp";
    char* argv[] = {program, displayFd, fd, screenOption, screen, mode, noTcp, tcp, nullptr};
    if (posix_spawnp(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read returns 0 if Xvfb exits without writing, which
    // ends the loop.
    close(ready[1]);

    std::string number;
    pollfd wait = {ready[0], POLLIN, 0};
    char c = 0;
    // A loaded machine may take a few seconds to bring the server up.
    while (pid_ > 0 && poll(&wait, 1, 20000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        number += c;
    }
    close(ready[0]);
    // For example, "1\n" gives ":1"; a stray non-digit leaves c unequal to '\n', so display_ stays
    // empty.
    if (c == '\n' && !number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace vlxtest
