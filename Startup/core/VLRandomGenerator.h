#pragma once
// The engine's pseudo-random generator: a 32-bit linear congruential generator
// whose state belongs to the calling thread. A thread that was never seeded
// starts from state 1. IVLRandom, the particle emitters and the script
// language's math.random all draw from it, so reseeding one reseeds them all.
#include "vlx/VLTypes.h"

namespace vlx {

void RandomSeed(u32 seed);
// Steps the state and yields 0-32767.
u32 RandomNext();

} // namespace vlx
