#include "VLLuaBlockPool.h"
#include <algorithm>
#include <cstring>
#include <sanitizer/asan_interface.h>
#include "VLLua.h"

namespace vlx {

VLLuaBlockPool::~VLLuaBlockPool() { Release(); }

void VLLuaBlockPool::Release()
{
    for (char* slab : slabs_) {
        ASAN_UNPOISON_MEMORY_REGION(slab, kSlabSize);
        VLLua::LuaAlloc(nullptr, slab, kSlabSize, 0);
    }
    slabs_.clear();
    std::fill(std::begin(freeLists_), std::end(freeLists_), nullptr);
    next_ = nullptr;
    left_ = 0;
}

// Blocks not in use are poisoned, so that the address sanitizer still sees a
// use after free inside the pool.
void* VLLuaBlockPool::Take(std::size_t size)
{
    const std::size_t cls = ClassOf(size);
    const std::size_t rounded = (cls + 1) * kGrain;
    if (void* block = freeLists_[cls]) {
        ASAN_UNPOISON_MEMORY_REGION(block, rounded);
        std::memcpy(&freeLists_[cls], block, sizeof(void*));
        return block;
    }
    if (left_ < rounded) {
        auto* slab = static_cast<char*>(VLLua::LuaAlloc(nullptr, nullptr, 0, kSlabSize));
        if (!slab) return nullptr;
        ASAN_POISON_MEMORY_REGION(slab, kSlabSize);
        slabs_.push_back(slab);
        next_ = slab;
        left_ = kSlabSize;
    }
    void* block = next_;
    ASAN_UNPOISON_MEMORY_REGION(block, rounded);
    next_ += rounded;
    left_ -= rounded;
    return block;
}

void VLLuaBlockPool::Give(void* block, std::size_t size)
{
    const std::size_t cls = ClassOf(size);
    std::memcpy(block, &freeLists_[cls], sizeof(void*));
    freeLists_[cls] = block;
    ASAN_POISON_MEMORY_REGION(block, (cls + 1) * kGrain);
}

// Lua hands back the size it asked for with every block, so a pooled block
// needs no header.
void* VLLuaBlockPool::Alloc(void* user, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto* pool = static_cast<VLLuaBlockPool*>(user);
    const bool wasPooled = block && oldSize <= kLargestPooled;
    const bool pooled = newSize > 0 && newSize <= kLargestPooled;
    if (!wasPooled && !pooled) return VLLua::LuaAlloc(nullptr, block, oldSize, newSize);
    if (wasPooled && pooled && ClassOf(oldSize) == ClassOf(newSize)) return block;
    void* moved = nullptr;
    if (newSize > 0) {
        moved = pooled ? pool->Take(newSize) : VLLua::LuaAlloc(nullptr, nullptr, 0, newSize);
        // Lua counts on a block never failing to shrink: a pooled one stays
        // where it is, a larger one shrinks in the heap and joins the pool when
        // it is freed.
        if (!moved && block && newSize <= oldSize)
            return wasPooled ? block : VLLua::LuaAlloc(nullptr, block, oldSize, newSize);
        if (!moved) return nullptr;
        if (block) std::memcpy(moved, block, std::min(oldSize, newSize));
    }
    if (block) {
        if (wasPooled) {
            pool->Give(block, oldSize);
        } else {
            VLLua::LuaAlloc(nullptr, block, oldSize, 0);
        }
    }
    return moved;
}

} // namespace vlx
