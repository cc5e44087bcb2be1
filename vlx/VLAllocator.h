#pragma once
#include <cstddef>

namespace vlx {

// The engine allocator: two families on two heaps. A block from Alloc is
// released with Free; a block from Realloc (null allocates, size 0 frees)
// is resized and released only with Realloc.
struct VLAllocator {
    void* (*Alloc)(std::size_t size);
    void (*Free)(void* p);
    void* (*Realloc)(void* p, std::size_t size);
};

} // namespace vlx
