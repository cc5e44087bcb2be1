#include "VLRandom.h"
#include "VLRandomGenerator.h"
#include "platform/os/OsClock.h"

namespace vlx {

// Serves IVLRandom from the calling thread's generator; Init stage 0 seeds that generator from the
// process's millisecond clock.
int VLRandom::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLRandom>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLRandom::Init(int stage)
{
    if (stage == 0) RandomSeed(vlos::GetProcessMilliseconds());
    return 0;
}

u32 VLRandom::Random(u32 n)
{
    if (n == 0) return 0;
    // The draw is reduced modulo n: with n = 10, a draw of 32767 gives 7.
    return RandomNext() % n;
}

} // namespace vlx
