#include "VLRandomGenerator.h"

namespace vlx {

namespace {
thread_local u32 t_state = 1;
}

void RandomSeed(u32 seed) { t_state = seed; }

u32 RandomNext()
{
    t_state = t_state * 214013u + 2531011u;
    return (t_state >> 16) & 0x7FFF;
}

} // namespace vlx
