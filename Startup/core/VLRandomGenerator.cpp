#include "VLRandomGenerator.h"
#include "vlx/VLRandomSequence.h"

namespace vlx {

namespace {
// One sequence per thread, so each thread seeds and draws from its own state.
thread_local VLRandomSequence t_sequence;
}

void RandomSeed(u32 seed) { t_sequence.Seed(seed); }

u32 RandomNext() { return t_sequence.Next(); }

} // namespace vlx
