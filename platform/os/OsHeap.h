#pragma once
// Private heaps over the C allocator (HeapCreate/HeapAlloc/HeapReAlloc/HeapFree).
#include <cstddef>

namespace vlos {

typedef void* OsHeapHandle;

OsHeapHandle HeapCreate();
void* HeapAlloc(OsHeapHandle heap, std::size_t size);
// Null when the heap refuses; the old block then stays valid.
void* HeapReAlloc(OsHeapHandle heap, void* block, std::size_t size);
bool HeapFree(OsHeapHandle heap, void* block);
// True when the heap holds no live block (a heap walk finding no entry).
bool HeapIsEmpty(OsHeapHandle heap);
// Destroys the heap; its live blocks must not be used afterwards.
void HeapDestroy(OsHeapHandle heap);

} // namespace vlos
