#include <gtest/gtest.h>
#include <map>
#include <random>
#include <utility>
#include <vector>
#include "units/VLSlotIndex.h"

namespace {

using vlx::s32;
using vlx::u64;
using vlx::VLSlotIndex;

TEST(SlotIndexTest, OneUidBorneBySeveralSlotsStaysKnownUntilItsLastEntryGoes)
{
    VLSlotIndex index;
    EXPECT_FALSE(index.Contains(7));
    index.Erase(7, 1);
    index.Insert(7, 1);
    index.Insert(7, 2);
    index.Erase(7, 3);
    EXPECT_EQ(index.Size(), 2u);
    index.Erase(7, 1);
    EXPECT_TRUE(index.Contains(7));
    index.Erase(7, 2);
    EXPECT_FALSE(index.Contains(7));
    EXPECT_EQ(index.Size(), 0u);
}

// The slots of one key, in the order the index visits them.
std::vector<s32> SlotsOf(const VLSlotIndex& index, u64 key)
{
    std::vector<s32> slots;
    index.FindIf(key, [&](s32 slot) {
        slots.push_back(slot);
        return false;
    });
    return slots;
}

// Few distinct keys among many entries make long runs of neighbours, through
// which every removal must keep the others reachable and in the order they
// went in (a multimap keeps that order too); the index grows from empty, and
// is used again after Clear.
TEST(SlotIndexTest, AgreesWithAMultimapThroughInsertsErasesAndGrowth)
{
    std::mt19937 random(12345);
    VLSlotIndex index;
    for (int round = 0; round < 2; ++round) {
        std::multimap<u64, s32> expected;
        for (int step = 0; step < 20000; ++step) {
            const u64 uid = random() % 300 * 0x10000000001ull;
            const s32 slot = static_cast<s32>(random() % 50);
            if (random() % 3 != 0) {
                index.Insert(uid, slot);
                expected.emplace(uid, slot);
            } else {
                index.Erase(uid, slot);
                for (auto it = expected.lower_bound(uid); it != expected.upper_bound(uid); ++it) {
                    if (it->second == slot) {
                        expected.erase(it);
                        break;
                    }
                }
            }
            ASSERT_EQ(index.Size(), expected.size());
            ASSERT_EQ(index.Contains(uid), expected.count(uid) != 0) << "step " << step;
            std::vector<s32> slots;
            for (auto it = expected.lower_bound(uid); it != expected.upper_bound(uid); ++it) slots.push_back(it->second);
            ASSERT_EQ(SlotsOf(index, uid), slots) << "step " << step;
        }
        for (u64 k = 0; k < 300; ++k) {
            const u64 uid = k * 0x10000000001ull;
            EXPECT_EQ(index.Contains(uid), expected.count(uid) != 0) << uid;
        }
        index.Clear();
        EXPECT_EQ(index.Size(), 0u);
        EXPECT_FALSE(index.Contains(0));
    }
}

// A large batch of insertions, with nothing read between them, is laid out
// at once, sorted by position: over entries already there, with growth, the
// index agrees with the multimap, one key's slots in the order they went in.
TEST(SlotIndexTest, ABatchOfInsertionsAgreesWithAMultimap)
{
    std::mt19937 random(777);
    VLSlotIndex index;
    std::multimap<u64, s32> expected;
    s32 nextSlot = 0;
    const auto insert = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const u64 key = random() % 3000 * 0x10000000001ull;
            const s32 slot = nextSlot++;
            index.Insert(key, slot);
            expected.emplace(key, slot);
        }
    };
    const auto agrees = [&] {
        for (u64 k = 0; k < 3000; ++k) {
            const u64 key = k * 0x10000000001ull;
            std::vector<s32> slots;
            for (auto it = expected.lower_bound(key); it != expected.upper_bound(key); ++it) slots.push_back(it->second);
            if (SlotsOf(index, key) != slots) return false;
        }
        return index.Size() == expected.size();
    };
    insert(500);
    ASSERT_TRUE(agrees());
    insert(60000);
    EXPECT_EQ(index.Size(), expected.size());
    ASSERT_TRUE(agrees());
    index.Reserve(200000);
    insert(60000);
    ASSERT_TRUE(agrees());
    for (auto it = expected.begin(); it != expected.end();) {
        if (random() % 2 == 0) {
            ++it;
            continue;
        }
        index.Erase(it->first, it->second);
        it = expected.erase(it);
    }
    EXPECT_TRUE(agrees());
}

// Many entries of one key among as many of other keys, going in as a load
// puts them and one by one, and out in the order an unload takes them: each
// costs a few steps, never a walk over the key's other entries.
TEST(SlotIndexTest, EntriesOfOneKeyGoInAndOutInAFewStepsEach)
{
    constexpr s32 kCount = 100000;
    constexpr u64 kShared = 7;
    const std::size_t steps = 2 * 4 * kCount; // two for each entry, in and out again
    VLSlotIndex index;
    const auto insert = [&](s32 slot) {
        index.Insert(kShared, slot);
        index.Insert(kShared + 1 + static_cast<u64>(slot), slot);
    };
    for (s32 slot = 0; slot < kCount; ++slot) insert(slot);
    index.Settle();
    ASSERT_LE(index.Steps(), steps);
    for (s32 slot = kCount; slot < 2 * kCount; ++slot) {
        insert(slot);
        ASSERT_EQ(index.FindIf(kShared, [](s32) { return true; }), 0);
        ASSERT_LE(index.Steps(), steps) << "entry " << slot;
    }
    const std::size_t inserted = index.Steps();
    for (s32 slot = 0; slot < 2 * kCount; ++slot) {
        ASSERT_TRUE(index.Erase(kShared, slot));
        ASSERT_TRUE(index.Erase(kShared + 1 + static_cast<u64>(slot), slot));
        ASSERT_LE(index.Steps() - inserted, steps) << "entry " << slot;
    }
    EXPECT_EQ(index.Size(), 0u);
}

TEST(SlotIndexTest, ReservedRoomKeepsWhatIsAlreadyThere)
{
    VLSlotIndex index;
    index.Insert(1, 0);
    index.Insert(2, 1);
    index.Reserve(100000);
    EXPECT_TRUE(index.Contains(1));
    EXPECT_TRUE(index.Contains(2));
    EXPECT_FALSE(index.Contains(3));
    for (u64 uid = 3; uid < 100000; ++uid) index.Insert(uid, 0);
    EXPECT_EQ(index.Size(), 99999u);
    EXPECT_TRUE(index.Contains(99999));
}

// Loads one after another each reserve room for their few units: the room
// grows by doubling, so that what was there is moved a few times in all
// rather than once for each load.
TEST(SlotIndexTest, ReservingAFewMoreAtATimeMovesTheEntriesAFewTimesInAll)
{
    VLSlotIndex index;
    constexpr std::size_t kLoads = 2000;
    for (std::size_t load = 0; load < kLoads; ++load) {
        index.Reserve(index.Size() + 2);
        index.Insert(2 * load + 1, static_cast<s32>(2 * load));
        index.Insert(2 * load + 2, static_cast<s32>(2 * load + 1));
        index.Settle();
    }
    EXPECT_EQ(index.Size(), 2 * kLoads);
    EXPECT_TRUE(index.Contains(1));
    EXPECT_TRUE(index.Contains(2 * kLoads));
    EXPECT_LE(index.Steps(), 16 * kLoads);
}

} // namespace
