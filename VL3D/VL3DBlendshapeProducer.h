#pragma once
#include "VL3DProducer.h"
#include "vlx/Singleton.h"

namespace vlx {

// Makes the shared VL3DBlendshapeData of a file; never read again while cached.
class VL3DBlendshapeProducer : public VL3DProducer, public Singleton<VL3DBlendshapeProducer> {
public:
    bool NeedsReload(IVLResource*) override { return false; }

protected:
    VL3DResource* Make() override;
    const char* Parse(VL3DResource* resource, const std::vector<u8>& file) override;
};

} // namespace vlx
