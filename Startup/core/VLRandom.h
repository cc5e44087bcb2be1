#pragma once
// Pseudo-random numbers for the engine: the calling thread's generator, with
// the main thread seeded at start-up.
#include "vlx/IVLModule.h"
#include "vlx/IVLRandom.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLRandom : public IVLModule, public IVLRandom, public Singleton<VLRandom> {
public:
    VLRandom() = default;
    ~VLRandom() override = default;

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override { return 0; }
    int Update(float dt) override { return 0; }

    // IVLRandom; Random(0) gives 0.
    u32 Random(u32 n) override;
};

} // namespace vlx
