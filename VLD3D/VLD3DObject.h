#pragma once
#include "vlx/IVLObject3D.h"

namespace vlx {

// A positioned 3D object: position, Euler rotation and scale kept in step
// with its world matrix (row vectors, translation in elements 12..14).
class VLD3DObject : public virtual IVLObject3D {
public:
    VLD3DObject();
    virtual ~VLD3DObject() = default;

    int SetPosition(const VLFloat3* p) override;
    int SetRotation(const VLFloat3* angles) override;
    int SetScale(const VLFloat3* s) override;
    int SetMatrix(const VLFloat16* m) override;
    const VLFloat3* GetPosition() override { return &position_; }
    const VLFloat3* GetRotation() override { return &rotation_; }
    const VLFloat3* GetScale() override { return &scale_; }
    const VLFloat16* GetMatrix() override { return &matrix_; }
    int SetUserValue(IVLUnknown* owner) override;

    // The upper 3 x 3 of m from Euler angles (x, y, z): Rx x Ry x Rz.
    static void MatrixFromEuler(const float angles[3], float m[16]);
    static void MatrixToEuler(const float m[16], float angles[3]);

protected:
    virtual void OnPositionChanged() {}
    virtual void OnRotationChanged() {}
    virtual void OnScaleChanged() {}

private:
    void ApplyScale(const float v[3]);
    // After each transform: the owner's SyncFromObject.
    void SyncOwner();

    IVLUnknown* owner_ = nullptr;
    float position_[3] = {0, 0, 0};
    float rotation_[3] = {0, 0, 0};
    float scale_[3] = {1, 1, 1};
    float matrix_[16];
};

} // namespace vlx
