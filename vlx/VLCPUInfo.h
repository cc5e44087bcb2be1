#pragma once
#include "VLTypes.h"

namespace vlx {

// What IVLCPU::GetCPUInfo reports about the machine.
struct VLCPUInfo {
    u32 processorCount;
    bool mmx;
    bool sse;
    bool sse2;
};

} // namespace vlx
