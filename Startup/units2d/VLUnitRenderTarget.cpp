/*
 * Registers the "RenderTarget" unit class and keeps a render-target surface sized to the unit in
 * device pixels. OnDimensionChanged makes, resizes or drops the surface, and MakeCurrent binds it
 * for drawing. QueryInterface hides the embeddable interface by answering it through the sprite
 * chain. Init sets the defaults, and SubmitForRender skips the draw while the unit is neither
 * Active nor VisibleWhenUnactive.
 */
#include "VLUnitRenderTarget.h"
#include "units/VLAttributeRow.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLMath.h"

namespace vlx {

VLUnit* VLUnitRenderTarget::Create() { return new VLUnitRenderTarget(); }

int VLUnitRenderTarget::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "RenderTarget";
    infos.description = "Class for 2D render target surface units";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitRenderTarget::Create;
    // The class cannot exist without its "Embeddable" parent; both a missing parent and a failed
    // registration yield -1.
    infos.parentIndex = factory->FindClassByName("Embeddable");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    // None of these rows has a change hook, so setting Active or ClearAtCreation does not rebuild
    // or rebind the surface by itself.
    const VLAttributeRow rows[] = {
        {"Active", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitRenderTarget, active_), 1, nullptr, kActiveUid},
        {"VisibleWhenUnactive", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitRenderTarget, visibleWhenUnactive_), 1, nullptr,
         kVisibleWhenUnactiveUid},
        {"NoAlpha", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitRenderTarget, noAlpha_), 1, nullptr, kNoAlphaUid},
        {"ClearAtCreation", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitRenderTarget, clearAtCreation_), 1, nullptr,
         kClearAtCreationUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitRenderTarget::QueryInterface(const u64* id, void** out)
{
    if (*id == VLID_VLUnitRenderTarget && !IsClosed()) {
        *out = this;
        return 0;
    }
    // Going to the sprite level skips VLUnitEmbeddable's own answer for this id.
    if (*id == IVLUnitEmbeddable::IID) return VLUnitSprite::QueryInterface(id, out);
    return VLUnitEmbeddable::QueryInterface(id, out);
}

int VLUnitRenderTarget::MakeCurrent()
{
    VLGraphic* graphic = VLGraphic::Instance();
    if (!graphic) return 0;
    // The Active attribute, the unit being active and a made surface are all needed; otherwise
    // nullptr is bound.
    graphic->SetRenderTarget(active_ && IsActive() && externalTexture_ ? externalTexture_ : nullptr);
    return 0;
}

int VLUnitRenderTarget::OnDimensionChanged()
{
    VLUnitEmbeddable::OnDimensionChanged();
    VLGraphic* graphic = VLGraphic::Instance();
    // The base call runs first. An inactive or empty unit, or one with no graphic manager, keeps
    // no surface.
    if (!IsActive() || dimension_[0] == 0 || dimension_[1] == 0 || !graphic) {
        ReleaseExternalTexture();
        return 0;
    }
    const float* scale = graphic->GetScale2D();
    // For example, a 100 x 50 Dimension at scale {1.5, 2} gives a 150 x 100 surface.
    const s32 size[2] = {RoundToInt(static_cast<double>(dimension_[0]) * scale[0]),
                         RoundToInt(static_cast<double>(dimension_[1]) * scale[1])};
    if (externalTexture_) {
        const VLTextureDesc* desc = externalTexture_->GetDesc();
        // A surface of the same device size is kept, along with its contents.
        if (desc->width == size[0] && desc->height == size[1]) return 0;
    }
    ReleaseExternalTexture();
    if (size[0] <= 0 || size[1] <= 0) return 0;
    // On failure the unit is left with no surface and the call still reports 0.
    if (graphic->CreateTexture(size, false, true, &externalTexture_) != 0) {
        externalTexture_ = nullptr;
        return 0;
    }
    if (clearAtCreation_ && externalTexture_) externalTexture_->Clear();
    // The surface holds device pixels: it is drawn without the 2D scale.
    snapshot_ = true;
    return 0;
}

int VLUnitRenderTarget::Init()
{
    const int result = VLUnitEmbeddable::Init();
    active_ = false;
    visibleWhenUnactive_ = false;
    clearAtCreation_ = false;
    // These defaults are set after the base Init. renderTargetTexture_ makes the sprite's own
    // texture creation ask for render-target textures.
    noAlpha_ = true;
    renderTargetTexture_ = true;
    return result;
}

// A surface that nothing draws into is shown only when asked to be.
int VLUnitRenderTarget::SubmitForRender(bool* keepGoing, int layerIndex)
{
    if (!active_ && !visibleWhenUnactive_) {
        *keepGoing = IsVisible();
        return 0;
    }
    return VLUnitEmbeddable::SubmitForRender(keepGoing, layerIndex);
}

} // namespace vlx
