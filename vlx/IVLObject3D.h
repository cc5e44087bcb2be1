#pragma once
#include "IVLUnknown.h"
#include "VLFloatArrays.h"

namespace vlx {

// A positioned 3D thing of the graphic device (a light; the meshes and
// mirrors of the 3D module): position, Euler rotation in radians and scale,
// kept in step with its world matrix (row vectors, translation in 12..14).
class IVLObject3D : public virtual IVLUnknown {
public:
    virtual int SetPosition(const VLFloat3* p) = 0;
    virtual int SetRotation(const VLFloat3* angles) = 0;
    virtual int SetScale(const VLFloat3* s) = 0;
    virtual int SetMatrix(const VLFloat16* m) = 0;
    virtual const VLFloat3* GetPosition() = 0;
    virtual const VLFloat3* GetRotation() = 0;
    virtual const VLFloat3* GetScale() = 0;
    virtual const VLFloat16* GetMatrix() = 0;
    // The unit that owns the object (its IVLUnit or IVLUnit3D face), or null.
    virtual int SetUserValue(IVLUnknown* owner) = 0;

protected:
    ~IVLObject3D() = default;
};

} // namespace vlx
