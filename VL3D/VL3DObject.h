#pragma once
#include "vlx/IVLObject3D.h"
#include "vlx/VLMath.h"

namespace vlx {

// The positioned part of the module's 3D objects: position, Euler rotation
// and scale kept in step with the world matrix (row vectors, translation in
// elements 12..14), the same rules as the device's own objects except that a
// matrix set whole keeps the scale it holds.
class VL3DObject : public virtual IVLObject3D {
public:
    virtual ~VL3DObject() = default;

    int SetPosition(const VLFloat3* p) override;
    int SetRotation(const VLFloat3* angles) override;
    int SetScale(const VLFloat3* s) override;
    int SetMatrix(const VLFloat16* m) override;
    const VLFloat3* GetPosition() override { return &position_; }
    const VLFloat3* GetRotation() override { return &rotation_; }
    const VLFloat3* GetScale() override { return &scale_; }
    const VLFloat16* GetMatrix() override { return &matrix_.m; }
    int SetUserValue(IVLUnknown* owner) override
    {
        owner_ = owner;
        return 0;
    }

    const VLMatrix4& WorldMatrix() const { return matrix_; }

protected:
    // After every change of the world matrix.
    virtual void OnMatrixChanged() {}

private:
    void ApplyScale(const float v[3]);

    IVLUnknown* owner_ = nullptr;
    float position_[3] = {0, 0, 0};
    float rotation_[3] = {0, 0, 0};
    float scale_[3] = {1, 1, 1};
    VLMatrix4 matrix_;
};

} // namespace vlx
