#pragma once
// Image utilities: resampling 32-bit images.
#include "vlx/IVLImageUtils.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLImageUtils : public IVLModule, public IVLImageUtils, public Singleton<VLImageUtils> {
public:
    VLImageUtils() = default;
    ~VLImageUtils() override = default;

    // IVLUnknown: answers IVLImageUtils only.
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule: nothing to do at any stage.
    int Init(int stage) override { return 0; }
    int Release(int stage) override { return 0; }
    int Update(float dt) override { return 0; }

    // IVLImageUtils
    int Resample(const VLImageBuffer* source, VLImageBuffer* destination) override;
};

} // namespace vlx
