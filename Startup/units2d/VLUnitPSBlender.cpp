/*
 * Draws one quad with the blender's pixel shader. The quad is bound to the textures of the sprites
 * named in the BlendedUnits list, one texture stage per sprite in list order. Listed units carry
 * UNIT_DRAWN_ELSEWHERE. SetBlendedUnits, the list's value hook, clears that bit on the old units
 * and sets it on the new ones, and Close clears it on all of them before dropping the list.
 * FillPlacement places the quad, which is scaled so the first texture spans the blender's
 * dimension times its absolute and 2D scales.
 */
#include "VLUnitPSBlender.h"
#include "units/VLAttributeRow.h"
#include "VLUnitSprite.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

void BlendedUnitsChanged(IVLUnknown* target, void* value, int mode)
{
    if (VLUnitPSBlender* unit = dynamic_cast<VLUnitPSBlender*>(target))
        unit->SetBlendedUnits(static_cast<VLUnitRefArray*>(value), mode);
}

void ScaleChanged(IVLUnknown* target)
{
    if (VLUnitPSBlender* unit = dynamic_cast<VLUnitPSBlender*>(target)) unit->UpdateAbsoluteScale();
}

} // namespace

VLUnit* VLUnitPSBlender::Create() { return new VLUnitPSBlender(); }

int VLUnitPSBlender::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "PSBlender";
    infos.description = "2D pixel shader blender unit class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitPSBlender::Create;
    infos.parentIndex = factory->FindClassByName("Display2D");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    SAttributeInfos blended;
    blended.classIndex = classIndex;
    blended.type = ATTRIBUTE_ARRAY_UNIT;
    blended.name = "BlendedUnits";
    blended.offset = VL_ATTRIBUTE_OFFSET(VLUnitPSBlender, blended_);
    blended.onChangedValue = &BlendedUnitsChanged;
    blended.uid = kBlendedUnitsUid;
    factory->RegisterAttribute(&blended);
    const VLAttributeRow rows[] = {
        {"Scale~X~Y", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitPSBlender, scale_), 2, &ScaleChanged, kScaleUid},
        {"Alpha", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitPSBlender, alpha_), 1, nullptr, kAlphaUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

// Targets that do not resolve are skipped, and so is the blender itself, so it never hides itself.
void VLUnitPSBlender::MarkBlended(const VLUnitRefArray& units, bool hidden) const
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!factory) return;
    for (IVLUnitRef* ref : units.refs) {
        VLUnit* unit = factory->GetUnitObject(ref->GetTargetIndex());
        if (!unit || unit == this) continue;
        const u32 flags = unit->GetFlags();
        unit->SetFlags(hidden ? flags | UNIT_DRAWN_ELSEWHERE : flags & ~static_cast<u32>(UNIT_DRAWN_ELSEWHERE));
    }
}

int VLUnitPSBlender::SetBlendedUnits(VLUnitRefArray* units, int mode)
{
    // Mode 1 marks the current list hidden again without changing it, and mode 2 does nothing. Any
    // other mode replaces the list.
    if (mode == 1) {
        MarkBlended(blended_, true);
        return 0;
    }
    if (mode == 2) return 0;
    // The old units are shown before the copy and the new ones hidden after it, so a unit on both
    // lists ends hidden.
    MarkBlended(blended_, false);
    if (units && units != &blended_) {
        blended_ = *units;
        // The copy is bound again to this unit and attribute uid.
        blended_.Bind(this, kBlendedUnitsUid);
    }
    MarkBlended(blended_, true);
    return 0;
}

void VLUnitPSBlender::CollectTextures(std::vector<IVLResourceTexture*>* out) const
{
    out->clear();
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!factory) return;
    for (IVLUnitRef* ref : blended_.refs) {
        VLUnitSprite* sprite = dynamic_cast<VLUnitSprite*>(factory->GetUnitObject(ref->GetTargetIndex()));
        // Non-sprites and inactive sprites give no texture, so later sprites move down one stage.
        if (!sprite || !sprite->IsActive()) continue;
        IVLResourceTexture* texture = sprite->ExternalTexture();
        // An external texture, such as an embeddable's, comes before the current frame; a frame
        // out of range passes ~0u.
        if (!texture) texture = sprite->FrameTexture(sprite->GetFrame() < sprite->GetFrameCount() ? sprite->GetFrame()
                                                                                                  : ~0u);
        if (texture) out->push_back(texture);
    }
}

int VLUnitPSBlender::Draw()
{
    VLUnitDisplay2D::Draw();
    VLGraphic* graphic = VLGraphic::Instance();
    std::vector<IVLResourceTexture*> textures;
    CollectTextures(&textures);
    // Nothing is drawn with no texture, no graphic instance or a failed placement.
    if (textures.empty() || !graphic || !FillPlacement(&draw_)) return 0;
    draw_.textureAlpha = alpha_ ? 1 : 0;
    draw_.pixelShader = PixelShader();
    draw_.colour = 0xFFFFFFFF;
    draw_.depthTest = draw_.depthWrite = 0;
    draw_.depth = 0;
    draw_.alphaRef = 0;
    const VLTextureDesc* first = textures[0]->GetDesc();
    const float* s = graphic->GetScale2D();
    // Worked example: dimension 200, absolute scale 1, 2D scale 1.5 and a first texture 100 wide
    // give a scale of 3.0.
    draw_.scale[0] = static_cast<float>(dimension_[0]) * absScale_[0] * s[0] / static_cast<float>(first->width);
    draw_.scale[1] = static_cast<float>(dimension_[1]) * absScale_[1] * s[1] / static_cast<float>(first->height);
    // Textures past kStages are left unbound.
    for (std::size_t i = 0; i < textures.size() && i < static_cast<std::size_t>(kStages); ++i)
        graphic->SetTexture(static_cast<int>(i), textures[i]);
    graphic->ResetTextures();
    // The 2D scale is already part of draw_.scale.
    graphic->Draw2D(&draw_, VL_DRAW2D_UNSCALED);
    return 0;
}

int VLUnitPSBlender::Init()
{
    const int result = VLUnitDisplay2D::Init();
    alpha_ = true;
    blended_.Bind(this, kBlendedUnitsUid);
    SetDrawable(true);
    return result;
}

// A closed blender gives its units back: nothing would draw them any more.
int VLUnitPSBlender::Close()
{
    MarkBlended(blended_, false);
    // Unbound before clearing.
    blended_.Bind(nullptr, kBlendedUnitsUid);
    blended_.Clear();
    return VLUnitDisplay2D::Close();
}

} // namespace vlx
