#include "VL3DObject.h"
#include <cmath>
#include <cstring>

namespace vlx {

// A negative scale flips the axis' column as well, so that the matrix stays a
// proper mirror instead of turning the object inside out twice.
void VL3DObject::ApplyScale(const float v[3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) matrix_.m[r * 4 + c] *= std::fabs(v[r]);
    for (int c = 0; c < 3; ++c)
        if (v[c] < 0)
            for (int r = 0; r < 4; ++r) matrix_.m[r * 4 + c] = -matrix_.m[r * 4 + c];
}

int VL3DObject::SetPosition(const VLFloat3* p)
{
    if (!p) return 1;
    std::memcpy(position_, *p, sizeof position_);
    matrix_.m[12] = position_[0];
    matrix_.m[13] = position_[1];
    matrix_.m[14] = position_[2];
    OnMatrixChanged();
    return 0;
}

int VL3DObject::SetRotation(const VLFloat3* angles)
{
    if (!angles) return 1;
    std::memcpy(rotation_, *angles, sizeof rotation_);
    MatrixFromEuler(matrix_, Vector3FromArray(rotation_));
    ApplyScale(scale_);
    OnMatrixChanged();
    return 0;
}

int VL3DObject::SetScale(const VLFloat3* s)
{
    if (!s) return 1;
    float ratio[3];
    for (int i = 0; i < 3; ++i) ratio[i] = scale_[i] != 0 ? (*s)[i] / scale_[i] : (*s)[i];
    std::memcpy(scale_, *s, sizeof scale_);
    ApplyScale(ratio);
    OnMatrixChanged();
    return 0;
}

int VL3DObject::SetMatrix(const VLFloat16* m)
{
    if (!m) return 1;
    std::memcpy(matrix_.m, *m, sizeof matrix_.m);
    scale_[0] = scale_[1] = scale_[2] = 1;
    position_[0] = matrix_.m[12];
    position_[1] = matrix_.m[13];
    position_[2] = matrix_.m[14];
    Vector3ToArray(MatrixToEuler(matrix_), rotation_);
    OnMatrixChanged();
    return 0;
}

} // namespace vlx
