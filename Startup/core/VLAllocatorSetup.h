#pragma once
// The host's engine allocator: built once at start-up, before the core, and
// handed to every module, which installs it as its own.
#include "platform/os/OsHeap.h"
#include "vlx/VLAllocator.h"

namespace vlx {

// Creates the two heaps and chooses the plain allocator or, in editor mode or
// with [DEBUG] TRACKLEAKS in config.ini of the current directory, the tracker.
void InitAllocator(bool editorMode);
// The host's record, the one every module receives.
const VLAllocator* GetAllocator();
// Copies the record into this deliverable's hooks, which its operator new
// uses; a null record returns the hooks to the C allocator.
void InstallAllocator(const VLAllocator* allocator);
// The hooks of this deliverable: all null until InstallAllocator.
const VLAllocator& InstalledAllocator();
// Writes the leak report when tracking is on and destroys the heaps that are
// empty. Later allocations of this deliverable come from the C allocator.
void ShutdownAllocator();

// The heaps of the Alloc family and of the Realloc family; null after
// ShutdownAllocator destroyed them.
vlos::OsHeapHandle AllocatorBlockHeap();
vlos::OsHeapHandle AllocatorResizableHeap();

} // namespace vlx
