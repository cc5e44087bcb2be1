/*
 * Sends the device's fog from three attributes: colour, start and end. Each change of an attribute
 * calls ApplyFog through FogChanged. ApplyFog sends the unit's values while the unit is active,
 * and start and end 0 otherwise. The device is looked up once in Init, and without one ApplyFog
 * does nothing.
 */
#include "VLUnit3DFog.h"
#include "core/HostCore.h"
#include "units/VLAttributeRow.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

void FogChanged(IVLUnknown* target)
{
    // Ignores targets that are not Fog units.
    if (VLUnit3DFog* fog = dynamic_cast<VLUnit3DFog*>(target)) fog->ApplyFog();
}

} // namespace

VLUnit* VLUnit3DFog::Create() { return new VLUnit3DFog(); }

int VLUnit3DFog::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Fog";
    infos.description = "Class to specify fog properties for a scene";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnit3DFog::Create;
    // The parent is "Unit", not "Unit3D": a fog has no position.
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"FogColor", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnit3DFog, fogColor_), 1, &FogChanged, kFogColorUid},
        {"FogStart", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnit3DFog, fogStart_), 1, &FogChanged, kFogStartUid},
        {"FogEnd", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnit3DFog, fogEnd_), 1, &FogChanged, kFogEndUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnit3DFog::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnit3DFog::IID && !IsClosed()) {
        *out = static_cast<IVLUnit3DFog*>(this);
        return 0;
    }
    return VLUnit::QueryInterface(id, out);
}

int VLUnit3DFog::Init()
{
    // The defaults are written before the base Init, and the device is looked up here, once for
    // the unit's life.
    fogColor_ = 0xFFFFFFFFu;
    fogStart_ = 20.0f;
    fogEnd_ = 100.0f;
    device_ = HostQuery<IVLGraphicDevice3D>();
    return VLUnit::Init();
}

int VLUnit3DFog::ApplyFog()
{
    if (!device_) return 0;
    // Active: linear fog from fogStart_ to fogEnd_, for example 20 to 100 with the defaults.
    if (IsActive())
        device_->SetFog(fogColor_, fogStart_, fogEnd_);
    else
        device_->SetFog(fogColor_, 0, 0);
    return 0;
}

} // namespace vlx
