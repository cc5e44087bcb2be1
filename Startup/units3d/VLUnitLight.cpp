/*
 * Implements the "Light" unit class. DeclareClass registers it under "Unit3D" with nine attributes
 * that all point into parameters_, and any change to one of them resends the whole block through
 * ApplyParameters. Init sets the default colours and looks up the graphic device. EndSwitch
 * creates the device light when the unit is active and releases it when it is not, and Close
 * releases it as well. Between those moments light_ is null, so ApplyParameters only keeps the
 * values for the next light.
 */
#include "VLUnitLight.h"
#include "VLEditorBoxPick.h"
#include "core/HostCore.h"
#include "editor/VLEditorContext.h"
#include "editor/VLUnitLightEditor.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLLight.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

void ParametersChanged(IVLUnknown* target)
{
    // Hook shared by every attribute row; a target that is not a light is ignored.
    if (VLUnitLight* light = dynamic_cast<VLUnitLight*>(target)) light->ApplyParameters();
}

} // namespace

VLUnit* VLUnitLight::Create() { return new VLUnitLight(); }

int VLUnitLight::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Light";
    infos.description = "Light class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitLight::Create;
    infos.parentIndex = factory->FindClassByName("Unit3D");
    int classIndex = -1;
    // Returns -1 when "Unit3D" is not declared yet, so that class must be registered first, or
    // when the registration itself fails.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    VLAttributeRow rows[] = {
        {"Color", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.diffuse), 1, &ParametersChanged, kColorUid},
        {"Ambient", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.ambient), 1, &ParametersChanged,
         kAmbientUid},
        {"Specular", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.specular), 1, &ParametersChanged,
         kSpecularUid},
        {"Range", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.range), 1, &ParametersChanged, kRangeUid},
        {"ShadowCaster", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.castsShadow), 1, &ParametersChanged,
         kShadowCasterUid},
        {"AttenuationConstant", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.attenuation0), 1,
         &ParametersChanged, kAttenuationConstantUid},
        {"AttenuationDistance", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.attenuation1), 1,
         &ParametersChanged, kAttenuationDistanceUid},
        {"AttenuationDistanceSquare", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.attenuation2), 1,
         &ParametersChanged, kAttenuationDistanceSquareUid},
        {"NormalmapCaster", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitLight, parameters_.normalMap), 1,
         &ParametersChanged, kNormalmapCasterUid},
    };
    for (VLAttributeRow& row : rows) row.flags[4] = 1;
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitLight::ApplyParameters()
{
    // Without a device light the values stay in parameters_, and EndSwitch sends them when it
    // creates the light.
    if (light_) light_->SetParameters(&parameters_);
    return 0;
}

void VLUnitLight::ReleaseLight()
{
    // light_ is only a view of the object the base holds, so it is cleared before the base lets
    // that object go.
    light_ = nullptr;
    ReleaseObject3D();
}

// A script event of the base may close the unit or enable it again: the
// light follows the unit's state as it stands afterwards.
int VLUnitLight::EndSwitch(bool becameActive, int result)
{
    // The base runs first because its script event can close, replace or re-enable the unit.
    result = VLUnit3D::EndSwitch(becameActive, result);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // Stops, passing the base result through, when the factory no longer maps this unit's index to
    // this object or when the unit is closed.
    if (!factory || factory->GetUnitObject(GetIndexValue()) != this || IsClosed()) return result;
    if (!IsActive()) {
        ReleaseLight();
        return result;
    }
    // An active unit that already has a light keeps it, so no second light is made.
    if (light_) return result;
    IVLLight* light = nullptr;
    // A missing device or a failed creation replaces the base result with kNoLight.
    if (!device_ || device_->CreateLight(&light) != 0 || !light) return kNoLight;
    light_ = light;
    SetObject3D(light, light);
    light->SetUserValue(static_cast<IVLUnit3D*>(this));
    light->SetParameters(&parameters_);
    // The new light takes the unit's current position and rotation, which were set before the
    // light existed.
    VLUnit3D::ApplyPosition();
    VLUnit3D::ApplyRotation();
    return result;
}

int VLUnitLight::Init()
{
    const int result = VLUnit3D::Init();
    // The light is drawn only in editor mode, where Draw shows its cross.
    SetDrawable(EditorMode());
    parameters_.diffuse = 0x00FFFFFFu;
    parameters_.specular = 0x00FFFFFFu;
    parameters_.ambient = 0;
    light_ = nullptr;
    device_ = HostQuery<IVLGraphicDevice3D>();
    InstallEditor<VLUnitLightEditor>();
    return result;
}

int VLUnitLight::Close()
{
    // Released before the base closes, so light_ never outlives the object the base holds.
    ReleaseLight();
    return VLUnit3D::Close();
}

int VLUnitLight::Draw()
{
    if (EditorMode() && device_) DrawEditorCross(device_, position_, 0x00FFFFFFu);
    return 0;
}

bool VLUnitLight::Pick(const int* point, float* distance, IVLUnit* camera)
{
    IVLCore* core = HostCore();
    // Picking works only in the editor, and not while the host core is active.
    if (!EditorMode() || (core && core->IsActive())) return false;
    const bool boxHit = PickEditorBox(BoxAround(position_, 1), point, distance, camera, false);
    // The handle test is told whether the box was hit, and a hit on either counts.
    const bool handleHit = PickEditorHandle(point, camera, distance, boxHit);
    return boxHit || handleHit;
}

} // namespace vlx
