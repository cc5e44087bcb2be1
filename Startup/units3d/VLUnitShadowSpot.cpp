/*
 * Declares the "ShadowSpot" class with its Texture path, two-float Dimension and Offset
 * attributes, and manages the texture that path names. A change of the path reaches ReloadTexture
 * through the change callback, which drops the held texture and loads a new one only while the
 * unit is active. AfterClose releases whatever texture is still held.
 */
#include "VLUnitShadowSpot.h"
#include "VLUnitTexture.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// Change callback for the Texture attribute: the generic target is cast back, and nothing happens
// when it is not a ShadowSpot.
void TextureChanged(IVLUnknown* target)
{
    if (VLUnitShadowSpot* spot = dynamic_cast<VLUnitShadowSpot*>(target)) spot->ReloadTexture();
}

} // namespace

VLUnit* VLUnitShadowSpot::Create() { return new VLUnitShadowSpot(); }

int VLUnitShadowSpot::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "ShadowSpot";
    infos.description = "Class to specify shadow spots properties for a scene";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitShadowSpot::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Texture@Image file|*.TGA;*.BMP;*.JPG;*.JPEG;*.PNG;*.DDS", ATTRIBUTE_PATH,
         VL_ATTRIBUTE_OFFSET(VLUnitShadowSpot, path_), 1, &TextureChanged, kTextureUid},
        {"Dimension~Width~Height", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitShadowSpot, dimension_), 2, nullptr,
         kDimensionUid},
        {"Offset", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitShadowSpot, offset_), 1, nullptr, kOffsetUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitShadowSpot::ReloadTexture()
{
    // The held texture is released before anything else, even when no new one will be loaded.
    ReleaseUnitTexture(&texture_);
    VLGraphic* graphic = VLGraphic::Instance();
    if (!IsActive() || !graphic) return 0;
    IVLResourceTexture* texture = nullptr;
    // texture_ is assigned only on a zero return; a failed load is not reported, since
    // ReloadTexture returns 0 in every case.
    if (LoadUnitTexture(*graphic, GetIndex(), path_, &texture) == 0) texture_ = texture;
    return 0;
}

int VLUnitShadowSpot::Init()
{
    const int result = VLUnit::Init();
    // Init restores the defaults: a 1 by 1 spot raised 0.01 above the surface, with no texture.
    dimension_[0] = dimension_[1] = 1.0f;
    texture_ = nullptr;
    offset_ = 0.01f;
    return result;
}

void VLUnitShadowSpot::AfterClose() { ReleaseUnitTexture(&texture_); }

} // namespace vlx
