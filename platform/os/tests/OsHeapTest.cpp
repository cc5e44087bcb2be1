/*
 * Checks the vlos heap API. A heap from HeapCreate hands out 16-byte-aligned blocks and keeps
 * counting them as live through HeapReAlloc, so HeapIsEmpty turns true only after the last
 * HeapFree. A refused resize leaves the old block intact, null heaps are turned away, HeapDestroy
 * copes with blocks still live, and several threads can share one heap. Each test gets a fresh
 * heap from the fixture's member initializer, and TearDown destroys it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/os/OsHeap.h"

namespace {

bool Aligned16(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

class HeapTest : public testing::Test {
protected:
    void TearDown() override { vlos::HeapDestroy(heap_); }

    vlos::OsHeapHandle heap_ = vlos::HeapCreate();
};

TEST_F(HeapTest, CountsLiveBlocksThroughResizes)
{
    ASSERT_NE(nullptr, heap_);
    EXPECT_TRUE(vlos::HeapIsEmpty(heap_));
    // A zero-byte request must still return a distinct, aligned block that counts as live until
    // freed.
    void* blocks[3] = {vlos::HeapAlloc(heap_, 24), vlos::HeapAlloc(heap_, 0), vlos::HeapAlloc(heap_, 40)};
    for (void* block : blocks) {
        ASSERT_NE(nullptr, block);
        EXPECT_TRUE(Aligned16(block));
    }
    std::memset(blocks[0], 0x5A, 24);
    // Growing the oldest block far enough moves it; the heap must follow.
    blocks[0] = vlos::HeapReAlloc(heap_, blocks[0], 1 << 20);
    ASSERT_NE(nullptr, blocks[0]);
    EXPECT_TRUE(Aligned16(blocks[0]));
    for (int i = 0; i < 24; ++i) EXPECT_EQ(0x5A, static_cast<unsigned char*>(blocks[0])[i]);
    // Freed in an order other than allocation; the heap reports empty only when all three are
    // gone.
    EXPECT_TRUE(vlos::HeapFree(heap_, blocks[1]));
    EXPECT_FALSE(vlos::HeapIsEmpty(heap_));
    EXPECT_TRUE(vlos::HeapFree(heap_, blocks[0]));
    EXPECT_FALSE(vlos::HeapIsEmpty(heap_));
    EXPECT_TRUE(vlos::HeapFree(heap_, blocks[2]));
    EXPECT_TRUE(vlos::HeapIsEmpty(heap_));
}

TEST_F(HeapTest, RefusedResizeKeepsTheOldBlock)
{
    auto* block = static_cast<char*>(vlos::HeapAlloc(heap_, 8));
    ASSERT_NE(nullptr, block);
    std::memcpy(block, "1234567", 8);
    // SIZE_MAX can never be met, so both calls must return null rather than abort.
    EXPECT_EQ(nullptr, vlos::HeapAlloc(heap_, SIZE_MAX));
    EXPECT_EQ(nullptr, vlos::HeapReAlloc(heap_, block, SIZE_MAX));
    EXPECT_STREQ("1234567", block);
    EXPECT_TRUE(vlos::HeapFree(heap_, block));
    EXPECT_TRUE(vlos::HeapIsEmpty(heap_));
}

TEST_F(HeapTest, NullArguments)
{
    // Freeing null in a valid heap counts as success; the same call on a null heap reports
    // failure.
    EXPECT_TRUE(vlos::HeapFree(heap_, nullptr));
    EXPECT_FALSE(vlos::HeapFree(nullptr, nullptr));
    EXPECT_EQ(nullptr, vlos::HeapAlloc(nullptr, 8));
    EXPECT_EQ(nullptr, vlos::HeapReAlloc(heap_, nullptr, 8));
}

// Nothing is freed by hand; the test relies on HeapDestroy to release all ten blocks.
TEST_F(HeapTest, DestroyReleasesBlocksStillLive)
{
    vlos::OsHeapHandle other = vlos::HeapCreate();
    for (int i = 0; i < 10; ++i) ASSERT_NE(nullptr, vlos::HeapAlloc(other, 100));
    vlos::HeapDestroy(other);
}

TEST_F(HeapTest, ThreadsShareOneHeap)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            std::vector<void*> blocks;
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 16 to 79 and every third block is resized to 200. Each thread
                // frees only after all 2000 allocations, so many blocks are live at once across
                // threads.
                blocks.push_back(vlos::HeapAlloc(heap_, 16 + i % 64));
                if (i % 3 == 0) blocks.back() = vlos::HeapReAlloc(heap_, blocks.back(), 200);
            }
            for (void* block : blocks) vlos::HeapFree(heap_, block);
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Only if every concurrent alloc, resize and free was counted correctly does the heap read
    // empty after the joins.
    EXPECT_TRUE(vlos::HeapIsEmpty(heap_));
}

} // namespace
