#include "OsHeap.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace vlos {

namespace {

// Each block carries a link header so that the heap can tell whether it is
// empty and can free what is left when it is destroyed. Its size keeps the
// payload on malloc's 16-byte alignment.
struct alignas(16) BlockHeader {
    BlockHeader* previous;
    BlockHeader* next;
};
static_assert(sizeof(BlockHeader) == 16, "the payload must stay 16-byte aligned");

struct Heap {
    std::mutex mutex;
    BlockHeader* first = nullptr;
};

Heap* HeapOf(OsHeapHandle handle)
{
    return static_cast<Heap*>(handle);
}

BlockHeader* HeaderOf(void* block)
{
    return static_cast<BlockHeader*>(block) - 1;
}

void* PayloadOf(BlockHeader* header)
{
    return header + 1;
}

void Link(Heap* heap, BlockHeader* header)
{
    header->previous = nullptr;
    header->next = heap->first;
    if (heap->first) heap->first->previous = header;
    heap->first = header;
}

void Unlink(Heap* heap, BlockHeader* header)
{
    if (header->previous) header->previous->next = header->next;
    else heap->first = header->next;
    if (header->next) header->next->previous = header->previous;
}

bool TotalSize(std::size_t size, std::size_t* total)
{
    // Windows hands out a block for a zero size as well.
    const std::size_t payload = size == 0 ? 1 : size;
    if (payload > SIZE_MAX - sizeof(BlockHeader)) return false;
    *total = payload + sizeof(BlockHeader);
    return true;
}

} // namespace

OsHeapHandle HeapCreate()
{
    // Not through operator new: the engine's operator new allocates from
    // these heaps, and the first heap is made before it can.
    void* memory = std::malloc(sizeof(Heap));
    return memory ? new (memory) Heap : nullptr;
}

void* HeapAlloc(OsHeapHandle handle, std::size_t size)
{
    Heap* heap = HeapOf(handle);
    std::size_t total = 0;
    if (!heap || !TotalSize(size, &total)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(total));
    if (!header) return nullptr;
    std::lock_guard<std::mutex> lock(heap->mutex);
    Link(heap, header);
    return PayloadOf(header);
}

void* HeapReAlloc(OsHeapHandle handle, void* block, std::size_t size)
{
    Heap* heap = HeapOf(handle);
    std::size_t total = 0;
    if (!heap || !block || !TotalSize(size, &total)) return nullptr;
    std::lock_guard<std::mutex> lock(heap->mutex);
    BlockHeader* old = HeaderOf(block);
    auto* moved = static_cast<BlockHeader*>(std::realloc(old, total));
    if (!moved) return nullptr;
    if (moved != old) {
        if (moved->previous) moved->previous->next = moved;
        else heap->first = moved;
        if (moved->next) moved->next->previous = moved;
    }
    return PayloadOf(moved);
}

bool HeapFree(OsHeapHandle handle, void* block)
{
    Heap* heap = HeapOf(handle);
    if (!heap) return false;
    if (!block) return true;
    BlockHeader* header = HeaderOf(block);
    {
        std::lock_guard<std::mutex> lock(heap->mutex);
        Unlink(heap, header);
    }
    std::free(header);
    return true;
}

bool HeapIsEmpty(OsHeapHandle handle)
{
    Heap* heap = HeapOf(handle);
    if (!heap) return true;
    std::lock_guard<std::mutex> lock(heap->mutex);
    return heap->first == nullptr;
}

void HeapDestroy(OsHeapHandle handle)
{
    Heap* heap = HeapOf(handle);
    if (!heap) return;
    BlockHeader* header = heap->first;
    while (header) {
        BlockHeader* next = header->next;
        std::free(header);
        header = next;
    }
    heap->~Heap();
    std::free(heap);
}

} // namespace vlos
