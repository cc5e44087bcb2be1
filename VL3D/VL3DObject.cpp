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

// The matrix is diag(|scale|) x rotation x diag(signs of scale), as the scale
// step builds it: each of the first three rows is as long as its axis' scale.
// A mirroring matrix keeps the mirrored axes of the stored scale while they
// still account for the mirror, else it mirrors x.
int VL3DObject::SetMatrix(const VLFloat16* m)
{
    if (!m) return 1;
    std::memcpy(matrix_.m, *m, sizeof matrix_.m);
    position_[0] = matrix_.m[12];
    position_[1] = matrix_.m[13];
    position_[2] = matrix_.m[14];

    VLMatrix4 turn = matrix_;
    float length[3];
    Vector3ToArray(ScaleFromMatrix(matrix_), length);
    for (int r = 0; r < 3; ++r)
        if (length[r] > 0)
            for (int c = 0; c < 3; ++c) turn.m[r * 4 + c] /= length[r];
    const float* a = matrix_.m;
    const float determinant = a[0] * (a[5] * a[10] - a[6] * a[9]) - a[1] * (a[4] * a[10] - a[6] * a[8]) +
                              a[2] * (a[4] * a[9] - a[5] * a[8]);
    float sign[3];
    for (int i = 0; i < 3; ++i) sign[i] = scale_[i] < 0 ? -1.0f : 1.0f;
    if ((determinant < 0) != (sign[0] * sign[1] * sign[2] < 0)) {
        sign[0] = determinant < 0 ? -1.0f : 1.0f;
        sign[1] = sign[2] = 1;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) turn.m[r * 4 + c] *= sign[c];
    for (int i = 0; i < 3; ++i) scale_[i] = length[i] * sign[i];
    Vector3ToArray(MatrixToEuler(turn), rotation_);
    OnMatrixChanged();
    return 0;
}

} // namespace vlx
