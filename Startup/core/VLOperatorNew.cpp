// The host's global operator new and delete. Every executable that links the
// engine compiles this file once; modules bind to these definitions.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "VLAllocatorSetup.h"

namespace {

// Blocks are made before InitAllocator runs (static initialisers) and freed
// after the allocator has changed, so each block remembers the release
// function of the allocator that made it, in front of the payload. The prefix
// keeps the payload on a 16-byte boundary.
struct alignas(16) BlockPrefix {
    void (*release)(void* block);
};
static_assert(sizeof(BlockPrefix) == 16, "the payload must stay 16-byte aligned");

void ReleaseToRuntime(void* block)
{
    std::free(block);
}

void* Allocate(std::size_t size) noexcept
{
    if (size > SIZE_MAX - sizeof(BlockPrefix)) return nullptr;
    const vlx::VLAllocator& hooks = vlx::InstalledAllocator();
    void* block = nullptr;
    void (*release)(void*) = nullptr;
    if (hooks.Alloc && hooks.Free) {
        block = hooks.Alloc(size + sizeof(BlockPrefix));
        release = hooks.Free;
    } else {
        block = std::malloc(size + sizeof(BlockPrefix));
        release = &ReleaseToRuntime;
    }
    if (!block) return nullptr;
    auto* prefix = new (block) BlockPrefix{release};
    return prefix + 1;
}

void Release(void* p) noexcept
{
    if (!p) return;
    BlockPrefix* prefix = static_cast<BlockPrefix*>(p) - 1;
    prefix->release(prefix);
}

// Containers cannot live with a null block, so the throwing forms throw.
void* AllocateOrThrow(std::size_t size)
{
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    Release(p);
}

void operator delete[](void* p) noexcept
{
    Release(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
