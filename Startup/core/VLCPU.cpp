/*
 * Reports the processor count and MMX, SSE and SSE2 support, reading the CPUID feature word afresh
 * on each GetCPUInfo call. Without CPUID, all three flags are false.
 */
#include "VLCPU.h"

#include "platform/os/OsCpu.h"

namespace vlx {

namespace {

// Feature bits of CPUID function 1 in EDX.
constexpr unsigned kMmxBit = 1u << 23;
constexpr unsigned kSseBit = 1u << 25;
constexpr unsigned kSse2Bit = 1u << 26;

} // namespace

int VLCPU::GetCPUInfo(VLCPUInfo* out)
{
    if (!out) return VL_BADARGUMENT;
    out->processorCount = vlos::GetProcessorCount();
    const unsigned features = vlos::HasCpuid() ? vlos::CpuidFeatureEdx() : 0;
    out->mmx = (features & kMmxBit) != 0;
    out->sse = (features & kSseBit) != 0;
    out->sse2 = (features & kSse2Bit) != 0;
    return 0;
}

int VLCPU::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLCPU>(id, out, this)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLCPU::Init(int stage)
{
    if (stage == 0) {
        VLCPUInfo discarded;
        // Stage 0 performs one query and discards its result; the other stages do nothing.
        GetCPUInfo(&discarded);
    }
    return 0;
}

int VLCPU::Release(int)
{
    return 0;
}

} // namespace vlx
