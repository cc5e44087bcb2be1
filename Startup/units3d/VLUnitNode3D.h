#pragma once
// An invisible marker in 3D space (class "Node3D"): a position, a rotation
// and a size, shown as an axis cross in the editor only.
#include "VLUnit3D.h"

namespace vlx {

class VLUnitNode3D : public VLUnit3D {
public:
    static constexpr u64 kClassUid = 0x0012F0A7FBA0B654ull;
    static constexpr u64 kSizeUid = 0x0040E49618FDFCE8ull;

    VLUnitNode3D() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnit: the three rotated axes of length Size; a box pick in the editor.
    int Draw() override;
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int Init() override;

    float Size() const { return size_; }

private:
    float size_ = 2.0f;
};

} // namespace vlx
