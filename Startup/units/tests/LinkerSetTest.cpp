#include <gtest/gtest.h>
#include <cstdint>
#include <random>
#include <set>
#include <vector>
#include "units/VLLinkerSet.h"

namespace {

using vlx::IVLLinker;
using vlx::VLLinkerSet;

// Stand-ins for linkers: only their addresses are used, 16 bytes apart as
// objects are.
struct alignas(16) FakeLinker {
    char bytes[16];
};

IVLLinker* Linker(std::vector<FakeLinker>& pool, std::size_t i)
{
    return reinterpret_cast<IVLLinker*>(&pool[i]);
}

void ExpectSame(const VLLinkerSet& set, const std::set<IVLLinker*>& model, std::vector<FakeLinker>& pool)
{
    ASSERT_EQ(set.Size(), model.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        ASSERT_EQ(set.Contains(Linker(pool, i)), model.count(Linker(pool, i)) == 1) << "linker " << i;
    }
}

// Random runs against a standard set, over sizes that stay in place, cross
// into the table, grow it several times and empty it again. Addresses drawn
// from a small pool collide in the table and exercise the moves on erase.
class LinkerSetModelTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LinkerSetModelTest, AgreesWithAStandardSetThroughInsertsErasesAndTakes)
{
    const std::size_t poolSize = GetParam();
    std::vector<FakeLinker> pool(poolSize);
    std::mt19937 random(static_cast<unsigned>(poolSize));
    VLLinkerSet set;
    std::set<IVLLinker*> model;
    for (int step = 0; step < 4000; ++step) {
        IVLLinker* linker = Linker(pool, random() % poolSize);
        switch (random() % 5) {
        case 0:
        case 1:
            ASSERT_EQ(set.Insert(linker), model.insert(linker).second);
            break;
        case 2:
            ASSERT_EQ(set.Erase(linker), model.erase(linker) == 1);
            break;
        case 3: {
            IVLLinker* taken = set.Take();
            ASSERT_EQ(taken == nullptr, model.empty());
            if (taken) {
                ASSERT_EQ(model.erase(taken), 1u);
            }
            break;
        }
        default:
            ASSERT_EQ(set.Contains(linker), model.count(linker) == 1);
        }
        if (step % 97 == 0) ExpectSame(set, model, pool);
    }
    ExpectSame(set, model, pool);
    while (IVLLinker* taken = set.Take()) ASSERT_EQ(model.erase(taken), 1u);
    EXPECT_TRUE(model.empty());
    EXPECT_TRUE(set.Empty());
}

INSTANTIATE_TEST_SUITE_P(PoolSizes, LinkerSetModelTest, ::testing::Values(3, 6, 40, 700));

// A null linker would make Take's answer ambiguous and stop a closing unit
// from telling the linkers after it.
TEST(LinkerSetTest, NullIsNeverHeld)
{
    std::vector<FakeLinker> pool(1);
    VLLinkerSet set;
    EXPECT_FALSE(set.Insert(nullptr));
    EXPECT_TRUE(set.Empty());
    ASSERT_TRUE(set.Insert(Linker(pool, 0)));
    EXPECT_FALSE(set.Insert(nullptr));
    EXPECT_FALSE(set.Erase(nullptr));
    EXPECT_EQ(set.Take(), Linker(pool, 0));
    EXPECT_EQ(set.Take(), nullptr);
}

TEST(LinkerSetTest, TakingHandsOutEveryLinkerOnceWhileOthersComeAndGo)
{
    std::vector<FakeLinker> pool(300);
    VLLinkerSet set;
    for (std::size_t i = 0; i < 200; ++i) set.Insert(Linker(pool, i));
    std::set<IVLLinker*> taken;
    std::size_t added = 200;
    while (IVLLinker* linker = set.Take()) {
        ASSERT_TRUE(taken.insert(linker).second);
        // As a closing target's linkers do: one drops another, one adds one.
        const std::size_t index = static_cast<std::size_t>(reinterpret_cast<FakeLinker*>(linker) - pool.data());
        if (index % 7 == 0 && index + 1 < 200 && set.Erase(Linker(pool, index + 1))) {
            taken.insert(Linker(pool, index + 1));
        }
        if (index % 11 == 0 && added < pool.size()) set.Insert(Linker(pool, added++));
    }
    EXPECT_EQ(taken.size(), added);
}

// A unit once pointed at by many references keeps room for the few left,
// not for the most it ever had.
TEST(LinkerSetTest, TheTableShrinksAsLinkersLeave)
{
    std::vector<FakeLinker> pool(700);
    VLLinkerSet set;
    for (std::size_t i = 0; i < pool.size(); ++i) set.Insert(Linker(pool, i));
    const std::size_t grown = set.TableCapacity();
    ASSERT_GE(grown, 2 * pool.size());
    for (std::size_t i = 3; i < pool.size(); ++i) ASSERT_TRUE(set.Erase(Linker(pool, i)));
    EXPECT_LE(set.TableCapacity(), 32u);
    EXPECT_EQ(set.Size(), 3u);
    for (std::size_t i = 0; i < pool.size(); ++i) EXPECT_EQ(set.Contains(Linker(pool, i)), i < 3) << "linker " << i;
    // Grown again after the shrink, it holds them all as before.
    for (std::size_t i = 3; i < pool.size(); ++i) ASSERT_TRUE(set.Insert(Linker(pool, i)));
    EXPECT_EQ(set.TableCapacity(), grown);
    for (std::size_t i = 0; i < pool.size(); ++i) ASSERT_TRUE(set.Contains(Linker(pool, i))) << "linker " << i;
}

} // namespace
