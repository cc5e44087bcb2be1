/*
 * Checks VLCPU against the OS layer. GetCPUInfo must report the same processor count and the MMX,
 * SSE and SSE2 bits (23, 25 and 26) of the CPUID EDX feature word, and must return VL_BADARGUMENT
 * for null. The manager must answer only its own interface and accept Init and Release for stages
 * 0 to 3.
 */
#include <gtest/gtest.h>

#include "core/VLCPU.h"
#include "platform/os/OsCpu.h"
#include "vlx/IVLThreadFactory.h"

namespace {

TEST(CPUTest, InfoAgreesWithTheSystem)
{
    vlx::VLCPU cpu;
    // The fields start nonzero or set, so any field GetCPUInfo left unwritten would show up.
    vlx::VLCPUInfo info{0, true, true, true};
    EXPECT_EQ(cpu.GetCPUInfo(&info), 0);
    EXPECT_GE(info.processorCount, 1u);
    EXPECT_EQ(info.processorCount, vlos::GetProcessorCount());
    const unsigned features = vlos::HasCpuid() ? vlos::CpuidFeatureEdx() : 0;
    EXPECT_EQ(info.mmx, ((features >> 23) & 1) != 0);
    EXPECT_EQ(info.sse, ((features >> 25) & 1) != 0);
    EXPECT_EQ(info.sse2, ((features >> 26) & 1) != 0);
#if defined(__x86_64__)
    // Every 64-bit x86 processor has all three.
    EXPECT_TRUE(info.mmx && info.sse && info.sse2);
#endif
    EXPECT_EQ(cpu.GetCPUInfo(nullptr), vlx::VL_BADARGUMENT);
}

TEST(CPUTest, ManagerAnswersOnlyItsInterface)
{
    vlx::VLCPU cpu;
    EXPECT_EQ(vlx::VLCPU::Instance(), &cpu);
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLCPU>(&cpu), static_cast<vlx::IVLCPU*>(&cpu));
    void* out = &out;
    // An interface it doesn't have returns 2 and sets out to null.
    EXPECT_EQ(cpu.QueryInterface(&vlx::IVLThreadFactory::IID, &out), 2);
    EXPECT_EQ(out, nullptr);
    for (int stage = 0; stage < 4; ++stage) {
        EXPECT_EQ(cpu.Init(stage), 0);
        EXPECT_EQ(cpu.Release(stage), 0);
    }
    EXPECT_EQ(cpu.Update(0.016f), 0);
}

} // namespace
