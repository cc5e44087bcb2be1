#pragma once
// A sprite whose own texture other geometry may use (class "Embeddable"):
// meshes, decals and warp quads that show it register as embedders, and while
// any does the sprite is not drawn by itself. Movie, video-sprite and
// TrueType text units are built on it.
#include "VLUnitSprite.h"
#include "vlx/IVLUnitEmbeddable.h"

namespace vlx {

class VLUnitEmbeddable : public VLUnitSprite, public virtual IVLUnitEmbeddable {
public:
    static constexpr u64 kClassUid = 0x00603EC316795E20ull;

    VLUnitEmbeddable() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitEmbeddable, IVLUnitSprite, IVLUnitDisplay2D, IVLUnit2D, then the unit chain.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnitEmbeddable
    int AddEmbedder() override;
    // The count never goes below 0: a removal without an addition must not
    // hide the sprite for good.
    int RemoveEmbedder() override;
    IVLResourceTexture* GetTexture() override { return externalTexture_; }

    // VLUnit: not submitted while embedded.
    int Init() override;
    int SubmitForRender(bool* keepGoing, int layerIndex) override;

    s32 EmbedderCount() const { return embedders_; }

protected:
    s32 embedders_ = 0;
};

} // namespace vlx
