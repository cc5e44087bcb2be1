#pragma once
// How a script's number becomes a 32-bit integer, wherever the engine takes one.
#include <cmath>
#include <cstdint>

namespace vlx {

// A double truncated toward zero and wrapped to 32 bits, so that values past
// the int range (0xFF8040C0 for a colour) keep their bits instead of being
// undefined.
inline int TruncateToInt(double value)
{
    // One comparison leaves out NaN, the infinities and what a 64-bit integer cannot hold.
    if (!(std::fabs(value) < 9.2e18)) return 0;
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
}

} // namespace vlx
