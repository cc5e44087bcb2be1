#pragma once
// The time spent presenting, counted into g_presentSeconds. The device
// presents through the window system's swap; timing it here splits the render
// pass into its drawing and its present without touching the device; a
// program may look at the finished frame in g_beforePresent, outside the
// timing. Include once, in the main file.
#include <dlfcn.h>
#include "BenchTiming.h"

struct SDL_Window;

namespace {
double g_presentSeconds = 0.0;
void (*g_beforePresent)() = nullptr;
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    using SwapFn = void (*)(SDL_Window*);
    static SwapFn real = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (g_beforePresent) g_beforePresent();
    const auto start = Clock::now();
    if (real) real(window);
    g_presentSeconds += Seconds(start);
}
