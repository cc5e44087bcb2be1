#pragma once
// A pixel-shader blender (class "PSBlender"): the shown textures of its
// blended sprites go to texture stages 0, 1, 2 ... and one quad of the
// blender's size is drawn with its pixel shader, which mixes them. The
// blended units are not drawn by themselves while they belong to it.
#include "VLUnitDisplay2D.h"
#include "vlx/VLDraw2DParams.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

class IVLResourceTexture;

class VLUnitPSBlender : public VLUnitDisplay2D {
public:
    static constexpr u64 kClassUid = 0x004BDF2AACCCBDE8ull;
    static constexpr u64 kBlendedUnitsUid = 0x0011A52EB4428AADull;
    static constexpr u64 kScaleUid = 0x00575B0DC08A536Cull;
    static constexpr u64 kAlphaUid = 0x0040F3495D5D03ECull;
    // Texture stages the graphic manager offers.
    static constexpr int kStages = 8;

    VLUnitPSBlender() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnit
    int Draw() override;

    // VLUnit
    int Init() override;
    int Close() override;

    // Value hook of "BlendedUnits": the units of the old list are shown again,
    // those of the new one hidden. An inactive blender keeps its units hidden:
    // they and their blend show again together.
    virtual int SetBlendedUnits(VLUnitRefArray* units, int mode);

    // The shown textures of the active blended sprites, in list order.
    void CollectTextures(std::vector<IVLResourceTexture*>* out) const;
    const VLDraw2DParams& LastDraw() const { return draw_; }

private:
    // Sets or clears the not-drawn-by-itself bit of every listed unit.
    void MarkBlended(const VLUnitRefArray& units, bool hidden) const;

    VLUnitRefArray blended_;
    bool alpha_ = true;
    VLDraw2DParams draw_;
};

} // namespace vlx
