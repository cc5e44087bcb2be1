/*
 * Registers the "Display3D" class under "Unit3D" with Shader and RenderTarget unit-reference
 * attributes, creates both references in Init and releases them in Close. A Shader change goes
 * through ShaderChanged to the virtual OnShaderChanged, while Draw runs the base draw and then
 * makes the chosen render target current.
 */
#include "VLUnitDisplay3D.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "units2d/VLRenderTargetMaker.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

void ShaderChanged(IVLUnknown* target)
{
    // A target of any other class is ignored.
    if (VLUnitDisplay3D* unit = dynamic_cast<VLUnitDisplay3D*>(target)) unit->OnShaderChanged();
}

} // namespace

VLUnit* VLUnitDisplay3D::Create() { return new VLUnitDisplay3D(); }

int VLUnitDisplay3D::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Display3D";
    infos.description = "Base class for unit classes rendered in 3D";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitDisplay3D::Create;
    infos.parentIndex = factory->FindClassByName("Unit3D");
    int classIndex = -1;
    // A missing parent class or a failed registration returns -1 with no attributes registered.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Shader", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitDisplay3D, shader_), 1, &ShaderChanged, kShaderUid},
        {"RenderTarget", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitDisplay3D, renderTarget_), 1, nullptr, kRenderTargetUid,
         "RenderTarget"},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitDisplay3D::QueryInterface(const u64* id, void** out)
{
    // Once the unit is closed this interface is refused and the query falls through to the base.
    if (*id == IVLUnitDisplay3D::IID && !IsClosed()) {
        *out = static_cast<IVLUnitDisplay3D*>(this);
        return 0;
    }
    return VLUnit3D::QueryInterface(id, out);
}

int VLUnitDisplay3D::Draw()
{
    VLUnit3D::Draw();
    VLRenderTargetMaker::ChooseTarget(renderTarget_);
    return 0;
}

int VLUnitDisplay3D::Init()
{
    const int result = VLUnit3D::Init();
    if (VLUnitFactory* factory = VLUnitFactory::Instance()) {
        // Without a factory both references stay null.
        shader_ = factory->CreateUnitRef(GetIndex(), &kShaderUid);
        renderTarget_ = factory->CreateUnitRef(GetIndex(), &kRenderTargetUid);
    }
    return result;
}

int VLUnitDisplay3D::Close()
{
    // The references are released in the reverse order of creation, before the base Close runs.
    ReleaseRef(&renderTarget_);
    ReleaseRef(&shader_);
    return VLUnit3D::Close();
}

} // namespace vlx
