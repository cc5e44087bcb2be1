/*
 * Declares the "Shadow" class under "Unit" with a single Color attribute stored in colour_, and on
 * each render submission hands that colour to the scene manager while the unit is active.
 */
#include "VLUnitShadow.h"
#include "scene/VLSceneManager.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

VLUnit* VLUnitShadow::Create() { return new VLUnitShadow(); }

int VLUnitShadow::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Shadow";
    infos.description = "Class to specify shadow properties for a scene";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitShadow::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    // Registration returns -1 when the "Unit" parent class is not yet declared or the factory
    // rejects the class; attributes are added only once a class index exists.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Color", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitShadow, colour_), 1, nullptr, kColorUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitShadow::Init()
{
    const int result = VLUnit::Init();
    // The colour is reset on every Init, not only at construction, and the base result is passed
    // back unchanged.
    colour_ = 0x80000000u;
    return result;
}

int VLUnitShadow::SubmitForRender(bool* keepGoing, int layerIndex)
{
    const int result = VLUnit::SubmitForRender(keepGoing, layerIndex);
    VLSceneManager* scene = VLSceneManager::Instance();
    // The base submission always runs first; the colour is handed on only when the unit is active
    // and a scene manager exists.
    if (IsActive() && scene) scene->SetShadowColour(colour_);
    return result;
}

} // namespace vlx
