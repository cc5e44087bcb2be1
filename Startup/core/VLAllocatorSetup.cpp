/*
 * Keeps two OS heaps and two allocator records. g_record is chosen by InitAllocator and handed out
 * by GetAllocator; g_hooks is this deliverable's copy, set by InstallAllocator. The plain record
 * allocates from the block heap and resizes in the resizable heap; otherwise the memory tracker
 * supplies the record. ShutdownAllocator stops the tracker, clears the hooks and then destroys
 * only the heaps that are empty.
 */
#include "VLAllocatorSetup.h"

#include <string>

#include "VLMemoryTracker.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsProfile.h"

namespace vlx {

namespace {

vlos::OsHeapHandle g_blockHeap = nullptr;
vlos::OsHeapHandle g_resizableHeap = nullptr;
VLAllocator g_record = {};
VLAllocator g_hooks = {};

void* PlainAlloc(std::size_t size)
{
    return vlos::HeapAlloc(g_blockHeap, size);
}

void PlainFree(void* p)
{
    if (p) vlos::HeapFree(g_blockHeap, p);
}

void* PlainRealloc(void* p, std::size_t size)
{
    // A null pointer with size 0 returns null without allocating. With a size it allocates from
    // the resizable heap, so blocks born in realloc are never taken from the block heap.
    if (!p) return size == 0 ? nullptr : vlos::HeapAlloc(g_resizableHeap, size);
    if (size == 0) {
        vlos::HeapFree(g_resizableHeap, p);
        return nullptr;
    }
    return vlos::HeapReAlloc(g_resizableHeap, p, size);
}

struct TrackerSwitches {
    bool tracking;
    bool guards;
};

TrackerSwitches ReadSwitches()
{
    const std::string config = vlos::GetCurrentDirectoryNative() + "/config.ini";
    TrackerSwitches switches;
    // A missing file or key gives the default 0, so both switches are off.
    switches.tracking = vlos::GetPrivateProfileInt("DEBUG", "TRACKLEAKS", 0, config) != 0;
    switches.guards = vlos::GetPrivateProfileInt("DEBUG", "CHECKMEM", 0, config) != 0;
    return switches;
}

void DestroyIfEmpty(vlos::OsHeapHandle* heap)
{
    if (*heap && vlos::HeapIsEmpty(*heap)) {
        vlos::HeapDestroy(*heap);
        *heap = nullptr;
    }
}

} // namespace

void InitAllocator(bool editorMode)
{
    // A heap that still holds blocks is kept, so that blocks made before a
    // second InitAllocator can still be returned to it.
    if (!g_blockHeap) g_blockHeap = vlos::HeapCreate();
    if (!g_resizableHeap) g_resizableHeap = vlos::HeapCreate();
    const TrackerSwitches switches = ReadSwitches();
    if (editorMode || switches.tracking) {
        // Guards are requested only together with leak tracking; editor mode alone starts the
        // tracker with both switches off.
        g_record = VLMemoryTracker::Start(switches.tracking, switches.tracking && switches.guards);
    } else {
        VLMemoryTracker::Stop();
        g_record = VLAllocator{&PlainAlloc, &PlainFree, &PlainRealloc};
    }
}

const VLAllocator* GetAllocator()
{
    return &g_record;
}

void InstallAllocator(const VLAllocator* allocator)
{
    g_hooks = allocator ? *allocator : VLAllocator{};
}

const VLAllocator& InstalledAllocator()
{
    return g_hooks;
}

void ShutdownAllocator()
{
    VLMemoryTracker::Shutdown();
    // Whatever still allocates after this point (static destructors, late
    // threads) must not reach a destroyed heap.
    InstallAllocator(nullptr);
    DestroyIfEmpty(&g_blockHeap);
    DestroyIfEmpty(&g_resizableHeap);
}

vlos::OsHeapHandle AllocatorBlockHeap()
{
    return g_blockHeap;
}

vlos::OsHeapHandle AllocatorResizableHeap()
{
    return g_resizableHeap;
}

} // namespace vlx
