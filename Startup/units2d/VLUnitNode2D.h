#pragma once
// A marker point with a rotation (class "Node2D"), drawn as a small rotated
// cross and visible only in the editor; cutscenes move and turn such nodes.
#include "VLUnit2D.h"

namespace vlx {

class VLUnitNode2D : public VLUnit2D {
public:
    static constexpr u64 kClassUid = 0x003704345E5F6300ull;
    static constexpr u64 kSizeUid = 0x002BD09E82EE07DCull;
    static constexpr u64 kColorUid = 0x0027ECFB59338BA6ull;

    VLUnitNode2D() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnit: two lines through the absolute position; a box of Size each side picks.
    int Draw() override;
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int Init() override;

    u32 Size() const { return size_; }

private:
    u32 size_ = 8;
    u32 color_ = 0xFFFF0000;
};

} // namespace vlx
