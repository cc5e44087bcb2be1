/*
 * Keeps a 3D object's position, Euler rotation, scale and 4x4 world matrix in step. Each setter
 * updates its field and the matching part of the matrix, then calls the derived class's change
 * hook, then asks the owning unit to copy the new transform back. A new rotation rebuilds the
 * upper 3x3 and reapplies the stored scale. A new scale applies only its ratio to the old scale. A
 * whole matrix resets scale to one and recovers position and angles from it.
 */
#include "VLD3DObject.h"
#include <cmath>
#include <cstring>
#include "vlx/IVLUnit3D.h"

namespace vlx {

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kPi = 3.14159265358979f;

// Row-vector product diag(d, 1) x m: row i of m scaled by d[i].
void ScaleRows(const float d[3], float m[16])
{
    // Only the first three rows are scaled, so the translation row stays as it is.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r * 4 + c] *= d[r];
}

// m x diag(g, 1): column i of m scaled by g[i], translation included.
void ScaleColumns(const float g[3], float m[16])
{
    // All four rows are scaled, so a negative sign also mirrors the translation's matching
    // coordinate.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m[r * 4 + c] *= g[c];
}

float Wrap(float a)
{
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

} // namespace

VLD3DObject::VLD3DObject() { std::memcpy(matrix_, kIdentity, sizeof matrix_); }

void VLD3DObject::MatrixFromEuler(const float a[3], float m[16])
{
    const float cx = std::cos(a[0]), sx = std::sin(a[0]);
    const float cy = std::cos(a[1]), sy = std::sin(a[1]);
    const float cz = std::cos(a[2]), sz = std::sin(a[2]);
    m[0] = cz * cy;
    m[1] = sz * cy;
    m[2] = -sy;
    m[4] = cz * sx * sy - cx * sz;
    m[5] = sz * sx * sy + cx * cz;
    m[6] = sx * cy;
    m[8] = cz * cx * sy + sx * sz;
    m[9] = sz * cx * sy - sx * cz;
    m[10] = cx * cy;
}

void VLD3DObject::MatrixToEuler(const float m[16], float a[3])
{
    // m[2] holds -sin of the y angle as MatrixFromEuler writes it. The clamp keeps asin defined
    // when rounding pushes the value just past ±1.
    float s = -m[2];
    if (s > 1) s = 1;
    if (s < -1) s = -1;
    a[1] = std::asin(s);
    const float cy = std::cos(a[1]);
    // Near y = ±90° (cosine at most 0.0005), x and z turn about the same axis, so x is set to 0
    // and the whole turn goes to z.
    if (std::fabs(cy) > 0.0005f) {
        a[0] = std::atan2(m[6], m[10]);
        a[2] = std::atan2(m[1], m[0]);
    } else {
        a[0] = 0;
        a[2] = std::atan2(-m[4], m[5]);
    }
    for (int i = 0; i < 3; ++i) a[i] = Wrap(a[i]);
}

void VLD3DObject::ApplyScale(const float v[3])
{
    // With no negative factor the rows are simply scaled. A negative factor is split into a row
    // scale by its magnitude and a column sign flip, e.g. (-2, 1, 1) scales row 0 by 2 and then
    // negates column 0.
    if (v[0] >= 0 && v[1] >= 0 && v[2] >= 0) {
        ScaleRows(v, matrix_);
        return;
    }
    const float magnitude[3] = {std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])};
    const float sign[3] = {v[0] < 0 ? -1.0f : 1.0f, v[1] < 0 ? -1.0f : 1.0f, v[2] < 0 ? -1.0f : 1.0f};
    ScaleRows(magnitude, matrix_);
    ScaleColumns(sign, matrix_);
}

int VLD3DObject::SetPosition(const VLFloat3* p)
{
    if (!p) return 1;
    std::memcpy(position_, *p, sizeof position_);
    matrix_[12] = position_[0];
    matrix_[13] = position_[1];
    matrix_[14] = position_[2];
    OnPositionChanged();
    SyncOwner();
    return 0;
}

int VLD3DObject::SetRotation(const VLFloat3* angles)
{
    if (!angles) return 1;
    std::memcpy(rotation_, *angles, sizeof rotation_);
    MatrixFromEuler(rotation_, matrix_);
    // MatrixFromEuler writes an unscaled 3x3, so the full stored scale is reapplied.
    ApplyScale(scale_);
    OnRotationChanged();
    SyncOwner();
    return 0;
}

int VLD3DObject::SetScale(const VLFloat3* s)
{
    if (!s) return 1;
    float ratio[3];
    // Rows already carry the old scale, so only the ratio is applied: going from 2 to 6 applies 3.
    // An old scale of 0 applies the new value directly.
    for (int i = 0; i < 3; ++i) ratio[i] = scale_[i] != 0 ? (*s)[i] / scale_[i] : (*s)[i];
    std::memcpy(scale_, *s, sizeof scale_);
    ApplyScale(ratio);
    OnScaleChanged();
    SyncOwner();
    return 0;
}

int VLD3DObject::SetMatrix(const VLFloat16* m)
{
    if (!m) return 1;
    std::memcpy(matrix_, *m, sizeof matrix_);
    // Scale in the given matrix is not separated out. scale_ reads as one, and later SetScale
    // ratios start from there.
    scale_[0] = scale_[1] = scale_[2] = 1;
    position_[0] = matrix_[12];
    position_[1] = matrix_[13];
    position_[2] = matrix_[14];
    MatrixToEuler(matrix_, rotation_);
    OnPositionChanged();
    OnRotationChanged();
    OnScaleChanged();
    SyncOwner();
    return 0;
}

int VLD3DObject::SetUserValue(IVLUnknown* owner)
{
    owner_ = owner;
    return 0;
}

// The owning unit takes the object's new place; a unit that moves the object
// itself does not answer.
void VLD3DObject::SyncOwner()
{
    if (IVLUnit3D* unit = QueryInterfaceT<IVLUnit3D>(owner_)) unit->SyncFromObject();
}

} // namespace vlx
