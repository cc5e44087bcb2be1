#include "OsCpu.h"

#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace vlos {

unsigned GetProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

bool HasCpuid()
{
#if defined(__i386__) || defined(__x86_64__)
    // __get_cpuid_max makes the ID-flag test on 32-bit x86; on x86-64 CPUID always exists.
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

unsigned CpuidFeatureEdx()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    return edx;
#else
    return 0;
#endif
}

} // namespace vlos
