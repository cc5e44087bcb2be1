/*
 * Routes SIGTERM and SIGINT to a registered handler through an atomic pointer, after
 * OsBoxProcess::Stop. IsClosePending peeks SDL's queue without taking events out.
 */
#include "OsTermination.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <initializer_list>

#include "OsBoxProcess.h"

namespace vlos {

namespace {

// Atomic so that the signal handler can read it without a lock.
std::atomic<OsTerminationHandler> g_handler{nullptr};

void OnSignal(int)
{
    OsBoxProcess::Stop();
    if (OsTerminationHandler handler = g_handler.load()) handler();
}

void Install(int signal, void (*action)(int))
{
    struct sigaction request = {};
    request.sa_handler = action;
    sigemptyset(&request.sa_mask);
    // SA_RESTART lets blocking calls interrupted by the signal carry on instead of failing with
    // EINTR.
    request.sa_flags = SA_RESTART;
    sigaction(signal, &request, nullptr);
}

} // namespace

void SetTerminationHandler(OsTerminationHandler handler)
{
    if (handler) OsBoxProcess::Reset();
    g_handler.store(handler);
    for (int signal : {SIGTERM, SIGINT}) Install(signal, handler ? OnSignal : SIG_DFL);
}

bool IsClosePending()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_PumpEvents();
    // A null array makes SDL_PeepEvents count matching events without copying them.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
    SDL_Event events[64];
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
    return false;
}

} // namespace vlos
