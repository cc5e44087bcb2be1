#pragma once
#include <string>
#include "IVLUnit.h"
#include "VLIds.h"
#include "VLMath.h"

namespace vlx {

class IVLUnitMesh;

// A unit placed in 3D space: a position, Euler angles (radians, the order of
// MatrixFromEuler) and a per-axis scale, optionally driving a 3D object of
// the device or of the 3D module. It can follow a joint of a mesh unit.
class IVLUnit3D : public virtual IVLUnit {
public:
    static constexpr u64 IID = VLID_IVLUnit3D;

    virtual const VLVector3* GetPosition() = 0;
    virtual int SetPosition(const VLVector3* position) = 0;
    virtual const VLVector3* GetRotation() = 0;
    virtual int SetRotation(const VLVector3* rotation) = 0;
    virtual const VLVector3* GetScale() = 0;
    virtual int SetScale(const VLVector3* scale) = 0;
    // The 3D object's matrix, else the one built from the unit's values; returns out.
    virtual VLMatrix4* GetWorldMatrix(VLMatrix4* out) = 0;
    // Only with a 3D object: the matrix goes to it, then position and rotation are read back.
    virtual int SetWorldMatrix(const VLMatrix4* matrix) = 0;
    // 0 attached; 1 when the unit has no loaded mesh; 4 when no joint has that name.
    virtual int AttachToMesh(IVLUnknown* mesh, const std::string& name) = 0;
    virtual int DetachFromMesh() = 0;
    // Null when not attached or when the mesh unit is gone.
    virtual IVLUnitMesh* GetAttachedMesh() = 0;
    // Copies the 3D object's position, rotation and scale into the unit.
    virtual int SyncFromObject() = 0;

protected:
    ~IVLUnit3D() = default;
};

} // namespace vlx
