#pragma once
#include "VL3DProducer.h"
#include "vlx/Singleton.h"

namespace vlx {

// Makes the shared VL3DAnimationData of a file; never read again while cached.
class VL3DAnimationProducer : public VL3DProducer, public Singleton<VL3DAnimationProducer> {
public:
    bool NeedsReload(IVLResource*) override { return false; }

protected:
    VL3DResource* Make() override;
    const char* Parse(VL3DResource* resource, const std::vector<u8>& file) override;
};

} // namespace vlx
