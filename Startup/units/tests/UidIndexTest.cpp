/*
 * Tests VLUidIndex as a multiset of UID and slot pairs, checked against std::multimap. A UID stays
 * known while any slot still bears it. Erase removes one exact pair. Clear and Reserve keep the
 * index usable, and Reserve keeps its contents.
 */
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <utility>
#include "units/VLUidIndex.h"

namespace {

using vlx::s32;
using vlx::u64;
using vlx::VLUidIndex;

TEST(UidIndexTest, OneUidBorneBySeveralSlotsStaysKnownUntilItsLastEntryGoes)
{
    VLUidIndex index;
    EXPECT_FALSE(index.Contains(7));
    // Erasing a pair that isn't there does nothing, whether the UID is absent or held with another
    // slot.
    index.Erase(7, 1);
    index.Insert(7, 1);
    index.Insert(7, 2);
    index.Erase(7, 3);
    EXPECT_EQ(index.Size(), 2u);
    // Removing one of two slots leaves the UID known.
    index.Erase(7, 1);
    EXPECT_TRUE(index.Contains(7));
    index.Erase(7, 2);
    EXPECT_FALSE(index.Contains(7));
    EXPECT_EQ(index.Size(), 0u);
}

// Few distinct UIDs among many entries make long runs of neighbours, through
// which every removal must keep the others reachable; the index grows from
// empty and once more after Clear.
TEST(UidIndexTest, AgreesWithAMultimapThroughInsertsErasesAndGrowth)
{
    std::mt19937 random(12345);
    VLUidIndex index;
    for (int round = 0; round < 2; ++round) {
        std::multimap<u64, s32> expected;
        for (int step = 0; step < 20000; ++step) {
            // Only 300 distinct UIDs and 50 slots over 20000 steps, so many entries share a UID.
            const u64 uid = random() % 300 * 0x10000000001ull;
            const s32 slot = static_cast<s32>(random() % 50);
            // Two steps in three insert, so the index keeps growing; a repeated pair counts twice
            // in both structures.
            if (random() % 3 != 0) {
                index.Insert(uid, slot);
                expected.emplace(uid, slot);
            } else {
                // The model drops just one matching pair, as the index is expected to.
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
        }
        for (u64 k = 0; k < 300; ++k) {
            const u64 uid = k * 0x10000000001ull;
            EXPECT_EQ(index.Contains(uid), expected.count(uid) != 0) << uid;
        }
        // The second round reuses the cleared index, so growth from empty is tested again.
        index.Clear();
        EXPECT_EQ(index.Size(), 0u);
        EXPECT_FALSE(index.Contains(0));
    }
}

TEST(UidIndexTest, ReservedRoomKeepsWhatIsAlreadyThere)
{
    VLUidIndex index;
    index.Insert(1, 0);
    index.Insert(2, 1);
    // The two entries survive Reserve, and the 99997 inserts that follow stay findable.
    index.Reserve(100000);
    EXPECT_TRUE(index.Contains(1));
    EXPECT_TRUE(index.Contains(2));
    EXPECT_FALSE(index.Contains(3));
    for (u64 uid = 3; uid < 100000; ++uid) index.Insert(uid, 0);
    EXPECT_EQ(index.Size(), 99999u);
    EXPECT_TRUE(index.Contains(99999));
}

} // namespace
