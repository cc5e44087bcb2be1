#pragma once
// The allocator of the Lua state that scripts share. Lua's small blocks
// (tables, closures, strings, prototypes) are carved one after the other from
// large slabs, so that what one script allocates lies together and the next
// script's blocks follow it: a frame that calls thousands of scripts in turn
// then walks memory in order, where blocks spread through a heap that other
// work has cut up would each cost a cache miss. Freed blocks are kept per size
// and reused. Larger blocks, and the slabs, come from the engine allocator.
#include <cstddef>
#include <vector>

namespace vlx {

class VLLuaBlockPool {
public:
    // Blocks up to this size come from the slabs.
    static constexpr std::size_t kLargestPooled = 512;
    static constexpr std::size_t kSlabSize = 16 * 1024;

    VLLuaBlockPool() = default;
    ~VLLuaBlockPool();
    VLLuaBlockPool(const VLLuaBlockPool&) = delete;
    VLLuaBlockPool& operator=(const VLLuaBlockPool&) = delete;

    // A lua_Alloc with the pool as its user data.
    static void* Alloc(void* pool, void* block, std::size_t oldSize, std::size_t newSize);
    // Gives the slabs back; every block of the pool must be dead by then.
    void Release();
    std::size_t SlabCount() const { return slabs_.size(); }

private:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kClasses = kLargestPooled / kGrain;

    static std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }
    void* Take(std::size_t size);
    void Give(void* block, std::size_t size);

    void* freeLists_[kClasses] = {};
    std::vector<char*> slabs_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

} // namespace vlx
