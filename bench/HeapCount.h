#pragma once
// Heap allocations counted in a benchmark program: it defines the process's
// malloc family, so a program includes this header once, in its main file.
// Every heap of the process, the engine's included, ends in malloc: counting
// here sees the engine, its modules, Lua and the GL driver alike. The main
// thread's count is kept apart from the driver's worker threads; counting
// runs while g_counting is set.
#include <pthread.h>
#include <atomic>
#include <cstddef>

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);

namespace {
std::atomic<unsigned long long> g_allocations{0};
std::atomic<unsigned long long> g_mainAllocations{0};
pthread_t g_mainThread;
bool g_counting = false;

void CountAllocation()
{
    if (!g_counting) return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (pthread_equal(pthread_self(), g_mainThread)) g_mainAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc(std::size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    CountAllocation();
    return __libc_realloc(p, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    CountAllocation();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12;
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}
