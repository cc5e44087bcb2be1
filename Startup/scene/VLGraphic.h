#pragma once
// The graphic manager: screen modes, viewport, 2D scale and offset.
#include "vlx/IVLModule.h"
#include "vlx/IVLGraphic.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLGraphic : public IVLModule, public IVLGraphic, public Singleton<VLGraphic> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;

    const float* GetScale2D() override { return scale2D_; }

private:
    float scale2D_[2] = {1.0f, 1.0f};
};

} // namespace vlx
