// The shared 15-bit sequence: the classic values from seed 1, every draw within
// 0-32767, and each object keeping its own state.
#include <gtest/gtest.h>
#include "vlx/VLRandomSequence.h"

namespace {

TEST(VLRandomSequenceTest, ClassicSequenceFromSeedOneAndIndependentStates)
{
    vlx::VLRandomSequence first;
    vlx::VLRandomSequence second(1);
    const vlx::u32 expected[] = {41, 18467, 6334, 26500, 19169};
    for (const vlx::u32 value : expected) EXPECT_EQ(first.Next(), value);
    EXPECT_EQ(second.Next(), 41u);
    second.Seed(1);
    EXPECT_EQ(second.Next(), 41u);

    vlx::VLRandomSequence wide(0xDEADBEEF);
    for (int i = 0; i < 100000; ++i) ASSERT_LE(wide.Next(), vlx::VLRandomSequence::kMax);
}

} // namespace
