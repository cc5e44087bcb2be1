#pragma once
// Processor count and feature bits.

namespace vlos {

unsigned GetProcessorCount();
bool HasCpuid();
// EDX of CPUID function 1; 0 without CPUID or off x86.
unsigned CpuidFeatureEdx();

} // namespace vlos
