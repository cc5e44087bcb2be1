/*
 * Registers the 3D script functions on a class index and implements them. The functions turn the
 * Lua arguments into a mesh unit and a node name, then call the unit's AttachToMesh or
 * DetachFromMesh. Failures are reported to the script as errors, and the functions always return
 * no values.
 */
#include "VLUnit3DScriptMethods.h"
#include "VLUnit3D.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitScriptBinding.h"

namespace vlx {

void VLUnit3DScriptMethods::Register(int classIndex)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    // Nothing is registered without the script binding, or when DeclareClass gave -1.
    if (!lua || classIndex < 0) return;
    lua->RegisterClassFunction(classIndex, "AttachToMesh", AttachToMesh,
                               "(mesh, node): the unit follows that node of the Mesh unit (a unit or its name)");
    lua->RegisterClassFunction(classIndex, "DetachFromMesh", DetachFromMesh,
                               "(): the unit stops following its mesh node");
}

int VLUnit3DScriptMethods::AttachToMesh(lua_State* L, IVLUnit* unit, int*)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLUnit3D* self = dynamic_cast<VLUnit3D*>(unit);
    if (!lua || !self) return 0;
    // A failed argument count check ends the call without attaching.
    if (lua->CheckArgCount(L, 2, false) != 0) return 0;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The first argument is turned into a unit index, then into the unit itself; an unknown index
    // gives null.
    VLUnit* mesh = factory ? factory->GetUnitObject(lua->GetUnitIndex(L, 1)) : nullptr;
    const u64 meshClass = VLUnit3D::kMeshClassUid;
    // Null and units that are not of the mesh class give the same error.
    if (!mesh || !mesh->IsKindOf(&meshClass)) {
        lua->ReportError(L, "First parameter is not a mesh unit");
        return 0;
    }
    const char* name = lua->ToString(L, 2);
    // A missing name is passed on as an empty string, for FindJoint to look up.
    const int result = self->AttachToMesh(mesh, name ? name : "");
    // 4 means no joint with that name; any other failure, such as 1 for a unit without a mesh
    // face, gives the second message.
    if (result == 4)
        lua->ReportError(L, "Mesh node not found");
    else if (result != 0)
        lua->ReportError(L, "Impossible to attach unit to the mesh (no loaded mesh file ?)");
    return 0;
}

int VLUnit3DScriptMethods::DetachFromMesh(lua_State*, IVLUnit* unit, int*)
{
    // Units that are not 3D units are ignored.
    if (VLUnit3D* self = dynamic_cast<VLUnit3D*>(unit)) self->DetachFromMesh();
    return 0;
}

} // namespace vlx
