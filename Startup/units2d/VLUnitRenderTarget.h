#pragma once
// A 2D render-target surface (class "RenderTarget"): an embeddable whose own
// texture is a render-target surface of the unit's size in device pixels.
// Drawn units whose RenderTarget attribute names it draw into that surface
// while it is Active; the unit itself shows the surface like a sprite.
#include "VLRenderTargetMaker.h"
#include "VLUnitEmbeddable.h"

namespace vlx {

class VLUnitRenderTarget : public VLUnitEmbeddable, public VLRenderTargetMaker {
public:
    static constexpr u64 kClassUid = 0x00090580A047DAA3ull;
    static constexpr u64 kActiveUid = 0x006C9A6E77049F00ull;
    static constexpr u64 kVisibleWhenUnactiveUid = 0x006722008E4E0464ull;
    static constexpr u64 kNoAlphaUid = 0x0001F453D076C95Aull;
    static constexpr u64 kClearAtCreationUid = 0x00610D522710CC40ull;

    VLUnitRenderTarget() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: the render-target object itself under its own id, then
    // IVLUnitSprite, IVLUnitDisplay2D, IVLUnit2D and the unit chain; not IVLUnitEmbeddable.
    int QueryInterface(const u64* id, void** out) override;

    // Makes the surface the graphic manager's target while Active, active
    // and made; the back buffer otherwise.
    int MakeCurrent();
    // VLRenderTargetMaker
    int MakeCurrentTarget() override { return MakeCurrent(); }

    // VLUnit: submitted only while Active or VisibleWhenUnactive.
    int Init() override;
    int SubmitForRender(bool* keepGoing, int layerIndex) override;

    // The surface follows Dimension and the 2D scale.
    int OnDimensionChanged() override;
    // The class loads no images: its Image attribute must not touch the surface.
    int LoadImages() override { return 0; }

    bool IsTargetActive() const { return active_; }

private:
    bool active_ = false;
    bool visibleWhenUnactive_ = false;
    bool clearAtCreation_ = false;
};

} // namespace vlx
