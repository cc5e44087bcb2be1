#pragma once
// The value types and geometry shared by the host and every module. Space is
// left-handed (x right, y up, z into the screen), angles are radians, and a
// point is a row vector on the left of a matrix (p' = p x M), so the transform
// applied first stands leftmost in a product. Matrices, transforms and
// materials cross module boundaries by pointer: their layouts are fixed.
// Header-only, so that every module compiles the same code.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include "VLFloatArrays.h"
#include "VLRenderStates.h"
#include "VLTypes.h"

namespace vlx {

struct VLVector3 {
    float x = 0, y = 0, z = 0;
};

// Row-major: row r is m[4r]..m[4r+3]; the translation is m[12], m[13], m[14].
struct VLMatrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct VLQuaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

struct VLTransform {
    VLQuaternion rotation;
    VLVector3 translation;
    VLVector3 scale{1, 1, 1};
};

struct VLColor {
    float r = 0, g = 0, b = 0, a = 0;
};

// The points p with n.p + d = 0; the distance comes first.
struct VLPlane {
    float d = 0, nx = 0, ny = 0, nz = 0;
};

struct VLBox {
    float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};

// A picking ray given as two points.
struct VLSegment {
    float fromX = 0, fromY = 0, fromZ = 0, toX = 0, toY = 0, toZ = 0;
};

// The vertex of drawing from memory (stride 36).
struct VLVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    u32 colour = 0;  // 0xAARRGGBB
    float u = 0, v = 0;
};

// The material of units and meshes is the device's render-state record.
typedef VLRenderStates VLMaterial;

static_assert(sizeof(VLVector3) == 12, "a vector is 3 floats");
static_assert(sizeof(VLMatrix4) == 64, "a matrix is 16 floats");
static_assert(sizeof(VLQuaternion) == 16, "a quaternion is 4 floats");
static_assert(sizeof(VLTransform) == 40, "a transform is 10 floats");
static_assert(offsetof(VLTransform, translation) == 16 && offsetof(VLTransform, scale) == 28,
              "a transform is rotation, translation, scale");
static_assert(sizeof(VLColor) == 16, "a colour is 4 floats");
static_assert(sizeof(VLPlane) == 16, "a plane is 4 floats");
static_assert(sizeof(VLBox) == 24, "a box is 6 floats");
static_assert(sizeof(VLSegment) == 24, "a segment is 6 floats");
static_assert(sizeof(VLVertex) == 36 && offsetof(VLVertex, colour) == 24 && offsetof(VLVertex, u) == 28,
              "a vertex is 36 bytes");

constexpr float VL_PI = 3.1415927f;
constexpr float VL_TWO_PI = 6.2831855f;
constexpr float VL_HALF_PI = 1.5707964f;

// The integer part of (v + 0.5), rounding halves up and negatives down
// (-0.7 gives -1), for every place that turns a float into a pixel or a size.
// Values beyond the int range saturate; NaN gives 0.
inline int RoundToInt(double v)
{
    const double r = std::floor(v + 0.5);
    if (!(r == r)) return 0;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(r);
}

// a + b held at the ends of the int range rather than wrapped: positions and
// sizes may come from anywhere (scripts, cutscenes, files), so every sum of
// them that becomes a pixel goes through here. A difference is a sum with -b.
inline s32 SaturatedSum(s64 a, s64 b)
{
    const s64 sum = a + b;
    return sum < INT_MIN ? INT_MIN : sum > INT_MAX ? INT_MAX : static_cast<s32>(sum);
}

// ---- Vectors ----

inline VLVector3 VectorAdd(const VLVector3& a, const VLVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VLVector3 VectorSubtract(const VLVector3& a, const VLVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VLVector3 VectorScale(const VLVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float VectorDot(const VLVector3& a, const VLVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VLVector3 VectorCross(const VLVector3& a, const VLVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float VectorLength(const VLVector3& a) { return std::sqrt(VectorDot(a, a)); }
// A zero vector stays zero.
inline VLVector3 NormalizeVector(const VLVector3& a)
{
    const float length = VectorLength(a);
    return length > 0 ? VectorScale(a, 1.0f / length) : a;
}
inline float VectorDistance(const VLVector3& a, const VLVector3& b) { return VectorLength(VectorSubtract(a, b)); }

// The device interfaces pass points and angles as plain float triples.
inline VLVector3 Vector3FromArray(const VLFloat3& a) { return {a[0], a[1], a[2]}; }
inline void Vector3ToArray(const VLVector3& v, VLFloat3& out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// ---- Matrices ----

// out = a x b on plain 16-float rows; out must not alias a or b.
inline void MultiplyMatrix4(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

inline void IdentityMatrix(VLMatrix4& m) { m = VLMatrix4(); }
inline void CopyMatrix(VLMatrix4& dst, const VLMatrix4& src) { dst = src; }

// out = b x a: the result applies b first, then a. out must differ from a and b.
inline void MultiplyMatrix(const VLMatrix4& a, VLMatrix4& out, const VLMatrix4& b) { MultiplyMatrix4(b.m, a.m, out.m); }

// a = b x a.
inline void PreMultiplyMatrix(VLMatrix4& a, const VLMatrix4& b)
{
    const VLMatrix4 right = a;
    MultiplyMatrix4(b.m, right.m, a.m);
}

// The inverse by cofactors; false, with dst untouched, when the determinant is 0.
inline bool InvertMatrix(const VLMatrix4& src, VLMatrix4& dst)
{
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = src.m[i];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0) return false;
    const double scale = 1.0 / det;
    for (int i = 0; i < 16; ++i) dst.m[i] = static_cast<float>(inv[i] * scale);
    return true;
}

inline bool InvertMatrixInPlace(VLMatrix4& m) { return InvertMatrix(m, m); }

// The point's row vector times the matrix, without the division by w.
inline void TransformPoint(const VLMatrix4& m, const VLVector3& p, VLVector3& out)
{
    const float* a = m.m;
    const VLVector3 in = p;
    out.x = in.x * a[0] + in.y * a[4] + in.z * a[8] + a[12];
    out.y = in.x * a[1] + in.y * a[5] + in.z * a[9] + a[13];
    out.z = in.x * a[2] + in.y * a[6] + in.z * a[10] + a[14];
}

inline void TransformPoint(const VLMatrix4& m, VLVector3& p) { TransformPoint(m, p, p); }

// The row vector (x, y, z, w) times the matrix; in and out may be the same.
inline void TransformVector4(const VLMatrix4& m, const float in[4], float out[4])
{
    float r[4];
    for (int c = 0; c < 4; ++c) r[c] = in[0] * m.m[c] + in[1] * m.m[4 + c] + in[2] * m.m[8 + c] + in[3] * m.m[12 + c];
    for (int c = 0; c < 4; ++c) out[c] = r[c];
}

// The lengths of rows 0, 1 and 2.
inline VLVector3 ScaleFromMatrix(const VLMatrix4& m)
{
    const float* a = m.m;
    return {std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), std::sqrt(a[4] * a[4] + a[5] * a[5] + a[6] * a[6]),
            std::sqrt(a[8] * a[8] + a[9] * a[9] + a[10] * a[10])};
}

// Rx(x) x Ry(y) x Rz(z) into the upper 3 x 3 block only: a point turns about
// the fixed X axis first, then Y, then Z.
inline void MatrixFromEuler(VLMatrix4& m, const VLVector3& angles)
{
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    float* a = m.m;
    a[0] = cz * cy;
    a[1] = sz * cy;
    a[2] = -sy;
    a[4] = cz * sx * sy - cx * sz;
    a[5] = sz * sx * sy + cx * cz;
    a[6] = sx * cy;
    a[8] = cz * cx * sy + sx * sz;
    a[9] = sz * cx * sy - sx * cz;
    a[10] = cx * cy;
}

namespace detail {
inline float FoldTowardZero(float angle) { return angle > 0 ? angle - VL_PI : angle + VL_PI; }
// 1 / v, with 0 kept as 0 so that a flattened axis stays flat instead of
// spreading infinities.
inline float InverseOrZero(float v) { return v != 0 ? 1.0f / v : 0.0f; }
} // namespace detail

// The inverse of MatrixFromEuler. At y = +-pi/2 the whole turn about Z goes
// into z and x is 0; a pair of x and z both beyond pi/2 is folded back.
inline VLVector3 MatrixToEuler(const VLMatrix4& m)
{
    const float* a = m.m;
    float s = a[2];
    if (s < -1) s = -1;
    if (s > 1) s = 1;
    VLVector3 r;
    r.y = -std::asin(s);
    const float cy = std::cos(r.y);
    if (std::fabs(cy) > 0.0005f) {
        const float inv = 1.0f / cy;
        r.x = std::atan2(a[6] * inv, a[10] * inv);
        r.z = std::atan2(a[1] * inv, a[0] * inv);
    } else {
        r.z = std::atan2(-a[4], a[5]);
        r.x = 0;
    }
    for (float* v : {&r.x, &r.y, &r.z}) {
        if (*v < -VL_PI) *v += VL_TWO_PI;
        if (*v > VL_PI) *v -= VL_TWO_PI;
    }
    if (std::fabs(r.x) > VL_HALF_PI && std::fabs(r.z) > VL_HALF_PI) {
        r.x = detail::FoldTowardZero(r.x);
        r.z = detail::FoldTowardZero(r.z);
        r.y = r.y > 0 ? VL_PI - r.y : -VL_PI - r.y;
    }
    return r;
}

// Paired with QuaternionFromMatrix: the two are exact inverses and the
// animation data relies on this convention.
inline VLMatrix4 MatrixFromQuaternion(const VLQuaternion& q)
{
    VLMatrix4 m;
    float* a = m.m;
    a[0] = 1 - 2 * q.y * q.y - 2 * q.z * q.z;
    a[1] = 2 * q.x * q.y - 2 * q.w * q.z;
    a[2] = 2 * q.x * q.z + 2 * q.w * q.y;
    a[4] = 2 * q.x * q.y + 2 * q.w * q.z;
    a[5] = 1 - 2 * q.x * q.x - 2 * q.z * q.z;
    a[6] = 2 * q.y * q.z - 2 * q.w * q.x;
    a[8] = 2 * q.x * q.z - 2 * q.w * q.y;
    a[9] = 2 * q.y * q.z + 2 * q.w * q.x;
    a[10] = 1 - 2 * q.x * q.x - 2 * q.y * q.y;
    a[3] = a[7] = a[11] = a[12] = a[13] = a[14] = 0;
    a[15] = 1;
    return m;
}

// Divides by the length unless the squared length is exactly 1; a zero
// quaternion is left as it is.
inline void NormalizeQuaternion(VLQuaternion& q)
{
    const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (squared == 1 || squared == 0) return;
    const float length = std::sqrt(squared);
    q.x /= length;
    q.y /= length;
    q.z /= length;
    q.w /= length;
}

inline VLQuaternion QuaternionFromMatrix(const VLMatrix4& m)
{
    const float* a = m.m;
    VLQuaternion q;
    const float t = a[0] + a[5] + a[10] + 1;
    if (t > 0.0001f) {
        const float s = 0.5f / std::sqrt(t);
        q = {(a[9] - a[6]) * s, (a[2] - a[8]) * s, (a[4] - a[1]) * s, 0.25f / s};
    } else if (a[0] > a[5] && a[0] > a[10]) {
        const float r = 2 * std::sqrt(1 + a[0] - a[5] - a[10]);
        q = {r / 4, (a[4] + a[1]) / r, (a[8] + a[2]) / r, (a[9] - a[6]) / r};
    } else if (a[5] > a[10]) {
        const float r = 2 * std::sqrt(1 + a[5] - a[0] - a[10]);
        q = {(a[4] + a[1]) / r, r / 4, (a[9] + a[6]) / r, (a[2] - a[8]) / r};
    } else {
        const float r = 2 * std::sqrt(1 + a[10] - a[0] - a[5]);
        q = {(a[8] + a[2]) / r, (a[9] + a[6]) / r, r / 4, (a[4] - a[1]) / r};
    }
    NormalizeQuaternion(q);
    return q;
}

// The mirror image about the plane a.x + b.y + c.z + d = 0, (a, b, c) of unit length.
inline VLMatrix4 ReflectionMatrix(float a, float b, float c, float d)
{
    VLMatrix4 m;
    float* r = m.m;
    r[0] = 1 - 2 * a * a;
    r[1] = r[4] = -2 * a * b;
    r[2] = r[8] = -2 * a * c;
    r[5] = 1 - 2 * b * b;
    r[6] = r[9] = -2 * b * c;
    r[10] = 1 - 2 * c * c;
    r[12] = -2 * a * d;
    r[13] = -2 * b * d;
    r[14] = -2 * c * d;
    r[3] = r[7] = r[11] = 0;
    r[15] = 1;
    return m;
}

// The matrix of a 3D unit: scale, rotation, translation. A negative scale
// component mirrors the translation along its axis too.
inline VLMatrix4 BuildWorldMatrix(const VLVector3& euler, const VLVector3& position, const VLVector3& scale)
{
    VLMatrix4 m;
    MatrixFromEuler(m, euler);
    float* a = m.m;
    a[12] = position.x;
    a[13] = position.y;
    a[14] = position.z;
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r * 4 + c] *= std::fabs(s[r]);
    for (int c = 0; c < 3; ++c)
        if (s[c] < 0)
            for (int r = 0; r < 4; ++r) a[r * 4 + c] = -a[r * 4 + c];
    return m;
}

// The left-handed view matrix.
inline VLMatrix4 LookAtMatrix(const VLVector3& eye, const VLVector3& target, const VLVector3& up)
{
    const VLVector3 zAxis = NormalizeVector(VectorSubtract(target, eye));
    const VLVector3 xAxis = NormalizeVector(VectorCross(up, zAxis));
    const VLVector3 yAxis = VectorCross(zAxis, xAxis);
    VLMatrix4 m;
    float* a = m.m;
    const VLVector3 axes[3] = {xAxis, yAxis, zAxis};
    for (int c = 0; c < 3; ++c) {
        a[c] = axes[c].x;
        a[4 + c] = axes[c].y;
        a[8 + c] = axes[c].z;
    }
    a[3] = a[7] = a[11] = 0;
    a[12] = -VectorDot(xAxis, eye);
    a[13] = -VectorDot(yAxis, eye);
    a[14] = -VectorDot(zAxis, eye);
    a[15] = 1;
    return m;
}

// Left-handed, depth mapped to [0, 1].
inline VLMatrix4 PerspectiveMatrix(float fov, float aspect, float zNear, float zFar)
{
    const float c = std::cos(fov / 2) / std::sin(fov / 2);
    VLMatrix4 m;
    for (float& v : m.m) v = 0;
    m.m[0] = c / aspect;
    m.m[5] = c;
    m.m[10] = zFar / (zFar - zNear);
    m.m[11] = 1;
    m.m[14] = zNear * zFar / (zNear - zFar);
    return m;
}

inline VLMatrix4 OrthoMatrix(float width, float height, float zNear, float zFar)
{
    VLMatrix4 m;
    for (float& v : m.m) v = 0;
    m.m[0] = 2 / width;
    m.m[5] = 2 / height;
    m.m[10] = 1 / (zFar - zNear);
    m.m[14] = zNear / (zNear - zFar);
    m.m[15] = 1;
    return m;
}

// ---- Quaternions ----

// out = b (x) a, the Hamilton product with b on the left.
inline void MultiplyQuaternion(const VLQuaternion& a, VLQuaternion& out, const VLQuaternion& b)
{
    const VLQuaternion r{a.w * b.x + a.x * b.w + a.z * b.y - a.y * b.z, a.w * b.y + a.x * b.z + a.y * b.w - a.z * b.x,
                         a.w * b.z + a.z * b.w + a.y * b.x - a.x * b.y, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    out = r;
}

inline VLQuaternion QuaternionFromEuler(const VLVector3& angles)
{
    VLMatrix4 m;
    MatrixFromEuler(m, angles);
    return QuaternionFromMatrix(m);
}

inline VLQuaternion QuaternionFromEuler(float x, float y, float z) { return QuaternionFromEuler(VLVector3{x, y, z}); }

// ---- Transforms ----

inline VLTransform IdentityTransform() { return VLTransform(); }

inline VLTransform MakeTransform(const VLQuaternion& rotation, const VLVector3& translation, const VLVector3& scale)
{
    return {rotation, translation, scale};
}

inline void CopyTransform(VLTransform& dst, const VLTransform& src) { dst = src; }

// Scale, then rotation, then translation.
inline VLMatrix4 TransformToMatrix(const VLTransform& t)
{
    VLMatrix4 m = MatrixFromQuaternion(t.rotation);
    const float s[3] = {t.scale.x, t.scale.y, t.scale.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r * 4 + c] *= s[r];
    m.m[12] = t.translation.x;
    m.m[13] = t.translation.y;
    m.m[14] = t.translation.z;
    return m;
}

inline void TransformFromMatrix(const VLMatrix4& m, VLTransform& out)
{
    out.scale = ScaleFromMatrix(m);
    out.translation = {m.m[12], m.m[13], m.m[14]};
    VLMatrix4 unscaled = m;
    const float inv[3] = {detail::InverseOrZero(out.scale.x), detail::InverseOrZero(out.scale.y),
                          detail::InverseOrZero(out.scale.z)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) unscaled.m[r * 4 + c] *= inv[r];
    out.rotation = QuaternionFromMatrix(unscaled);
}

inline VLTransform TransformFromMatrix(const VLMatrix4& m)
{
    VLTransform t;
    TransformFromMatrix(m, t);
    return t;
}

// The child expressed in the parent's space.
inline VLTransform ComposeTransform(const VLTransform& parent, const VLTransform& child)
{
    VLTransform out;
    MultiplyQuaternion(parent.rotation, out.rotation, child.rotation);
    NormalizeQuaternion(out.rotation);
    TransformPoint(TransformToMatrix(parent), child.translation, out.translation);
    out.scale = {parent.scale.x * child.scale.x, parent.scale.y * child.scale.y, parent.scale.z * child.scale.z};
    return out;
}

inline void ComposeTransformInPlace(VLTransform& parent, const VLTransform& child)
{
    parent = ComposeTransform(parent, child);
}

inline VLTransform InvertTransform(const VLTransform& t)
{
    VLTransform out;
    out.scale = {detail::InverseOrZero(t.scale.x), detail::InverseOrZero(t.scale.y), detail::InverseOrZero(t.scale.z)};
    VLMatrix4 inverse;
    if (InvertMatrix(TransformToMatrix(t), inverse)) {
        out.translation = {inverse.m[12], inverse.m[13], inverse.m[14]};
    } else {
        // A flattened axis: -t x R^-1 x S^-1 with the flat axis kept at 0.
        const VLMatrix4 r = MatrixFromQuaternion(t.rotation);
        const float inv[3] = {out.scale.x, out.scale.y, out.scale.z};
        float row[3];
        for (int c = 0; c < 3; ++c)
            row[c] = -(t.translation.x * r.m[c * 4] + t.translation.y * r.m[c * 4 + 1] +
                       t.translation.z * r.m[c * 4 + 2]) * inv[c];
        out.translation = {row[0], row[1], row[2]};
    }
    out.rotation = {-t.rotation.x, -t.rotation.y, -t.rotation.z, t.rotation.w};
    return out;
}

// a relative to b; the translations are added, not rotated.
inline VLTransform TransformDifference(const VLTransform& a, const VLTransform& b)
{
    const VLTransform i = InvertTransform(b);
    VLTransform out;
    MultiplyQuaternion(a.rotation, out.rotation, i.rotation);
    NormalizeQuaternion(out.rotation);
    out.translation = VectorAdd(a.translation, i.translation);
    out.scale = {a.scale.x * i.scale.x, a.scale.y * i.scale.y, a.scale.z * i.scale.z};
    return out;
}

// ---- Materials and colours ----

inline void DefaultMaterial(VLMaterial& m) { m = VLMaterial(); }

// Copies into dst every field that src marks and dst does not, and marks it in
// dst; so a record merged with several sources takes each field from the first
// source that sets it.
inline void MergeMaterial(VLMaterial& dst, const VLMaterial& src)
{
    auto take = [&](u32 bit) {
        if ((dst.setFlags & bit) || !(src.setFlags & bit)) return false;
        dst.setFlags |= bit;
        return true;
    };
    auto copy4 = [](float* to, const float* from) {
        for (int i = 0; i < 4; ++i) to[i] = from[i];
    };
    if (take(VL_MATERIAL_DIFFUSE)) copy4(dst.diffuse, src.diffuse);
    if (take(VL_MATERIAL_AMBIENT)) copy4(dst.ambient, src.ambient);
    if (take(VL_MATERIAL_SPECULAR)) copy4(dst.specular, src.specular);
    if (take(VL_MATERIAL_EMISSIVE)) copy4(dst.emissive, src.emissive);
    if (take(VL_MATERIAL_SHININESS)) dst.shininess = src.shininess;
    if (take(VL_MATERIAL_COLOUR_WRITE)) dst.colourWrite = src.colourWrite;
    if (take(VL_MATERIAL_DEPTH_TEST)) dst.depthTest = src.depthTest;
    if (take(VL_MATERIAL_DEPTH_WRITE)) dst.depthWrite = src.depthWrite;
    if (take(VL_MATERIAL_FOG)) dst.fog = src.fog;
    if (take(VL_MATERIAL_ALPHA_TEST)) dst.alphaTest = src.alphaTest;
    if (take(VL_MATERIAL_ALPHA_REF)) dst.alphaRef = src.alphaRef;
    if (take(VL_MATERIAL_ALPHA_BLEND)) dst.alphaBlend = src.alphaBlend;
    if (take(VL_MATERIAL_WIREFRAME)) dst.wireframe = src.wireframe;
    if (take(VL_MATERIAL_LIGHTING)) dst.lighting = src.lighting;
    if (take(VL_MATERIAL_CULL_MODE)) dst.cullMode = src.cullMode;
    if (take(VL_MATERIAL_TRILINEAR)) dst.trilinear = src.trilinear;
    if (take(VL_MATERIAL_TEXTURE_COUNT)) dst.textureCount = src.textureCount;
    if (take(VL_MATERIAL_STENCIL_MODE)) dst.stencilMode = src.stencilMode;
    if (take(VL_MATERIAL_STENCIL_REF)) dst.stencilRef = src.stencilRef;
    if (take(VL_MATERIAL_PIXEL_SHADER)) dst.pixelShader = src.pixelShader;
    if (take(VL_MATERIAL_VERTEX_SHADER)) dst.vertexShader = src.vertexShader;
    if (take(VL_MATERIAL_MATERIAL_COLOUR)) dst.materialColour = src.materialColour;
    if (take(VL_MATERIAL_SHADER_VARIANT)) dst.shaderVariant = src.shaderVariant;
    if (take(VL_MATERIAL_DEPTH_BIAS)) dst.depthBias = src.depthBias;
    if (take(VL_MATERIAL_DEPTH_FUNC)) dst.depthFunc = src.depthFunc;
    if (take(VL_MATERIAL_INVERT_ALPHA)) dst.invertAlpha = src.invertAlpha;
    if (take(VL_MATERIAL_ANTIALIAS)) dst.antialias = src.antialias;
    if (take(VL_MATERIAL_SHADOW_RECEIVER)) dst.shadowReceiver = src.shadowReceiver;
    if (take(VL_MATERIAL_RECEIVES_SHADOW_SPOTS)) dst.receivesShadowSpots = src.receivesShadowSpots;
}

// A 0xAARRGGBB word as four floats of 0..1.
inline VLColor ColorFromARGB(u32 v)
{
    const float k = 0.003921569f;
    return {((v >> 16) & 255) * k, ((v >> 8) & 255) * k, (v & 255) * k, (v >> 24) * k};
}

// ---- Geometry ----

inline VLVector3 PlaneNormal(const VLPlane& p) { return {p.nx, p.ny, p.nz}; }

// The line through origin along direction, in both directions; false when
// it runs parallel to the plane.
inline bool IntersectRayPlane(const VLPlane& plane, const VLVector3& origin, const VLVector3& direction, VLVector3& out)
{
    const VLVector3 n = PlaneNormal(plane);
    const float g = VectorDot(n, direction);
    if (g == 0) return false;
    const float t = (VectorDot(n, origin) + plane.d) / g;
    out = VectorSubtract(origin, VectorScale(direction, t));
    return true;
}

// The point common to three planes of unit normals; false when the first two are parallel.
inline bool IntersectThreePlanes(const VLPlane& p, const VLPlane& q, const VLPlane& r, VLVector3& out)
{
    const VLVector3 np = PlaneNormal(p), nq = PlaneNormal(q);
    const double pp = VectorDot(np, np), qq = VectorDot(nq, nq), pq = VectorDot(np, nq);
    const double det = pp * qq - pq * pq;
    if (std::fabs(det) < 1e-8) return false;
    const float cp = static_cast<float>((q.d * pq - p.d * qq) / det);
    const float cq = static_cast<float>((p.d * pq - q.d * pp) / det);
    const VLVector3 point = VectorAdd(VectorScale(np, cp), VectorScale(nq, cq));
    return IntersectRayPlane(r, point, VectorCross(np, nq), out);
}

// (b - a) x (c - a), not normalised.
inline VLVector3 TriangleNormal(const VLVector3& a, const VLVector3& b, const VLVector3& c)
{
    return VectorCross(VectorSubtract(b, a), VectorSubtract(c, a));
}

// Where the line meets the triangle's plane, in both directions along it.
inline bool IntersectLineTriangle(const VLVector3& a, const VLVector3& b, const VLVector3& c, const VLVector3& origin,
                                  const VLVector3& direction, VLVector3& out)
{
    const VLVector3 n = TriangleNormal(a, b, c);
    const float g = VectorDot(n, direction);
    if (g == 0) return false;
    const float t = (VectorDot(n, a) - VectorDot(n, origin)) / g;
    out = VectorAdd(origin, VectorScale(direction, t));
    return true;
}

// p lies on the same side of the line a-c as b, or on the line. A point of
// the triangle's plane is inside (A, B, C), edges included, when
// SameSide(p, B, A, C), SameSide(p, A, B, C) and SameSide(p, A, C, B) all
// hold: a ray through the edge two triangles share then meets both rather
// than neither.
inline bool SameSide(const VLVector3& p, const VLVector3& a, const VLVector3& b, const VLVector3& c)
{
    const VLVector3 ca = VectorSubtract(c, a);
    return VectorDot(VectorCross(ca, VectorSubtract(b, a)), VectorCross(ca, VectorSubtract(p, a))) >= 0;
}

// Separating axes of a segment against a box; touching counts as a hit. A
// segment of length 0 is tested as its point.
inline bool SegmentIntersectsBox(const VLBox& box, const VLSegment& segment)
{
    const VLVector3 from{segment.fromX, segment.fromY, segment.fromZ}, to{segment.toX, segment.toY, segment.toZ};
    const VLVector3 mid = VectorScale(VectorAdd(from, to), 0.5f);
    const VLVector3 delta = VectorSubtract(to, from);
    const float halfLength = VectorLength(delta) * 0.5f;
    const VLVector3 d = NormalizeVector(delta);
    const VLVector3 centre{(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f, (box.minZ + box.maxZ) * 0.5f};
    const VLVector3 e{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f};
    const VLVector3 t = VectorSubtract(mid, centre);
    const VLVector3 ad{std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
    // Each test keeps the segment only where it holds, so that a box or a
    // segment of no number (a unit moved to NaN) is hit nowhere.
    if (!(std::fabs(t.x) <= e.x + halfLength * ad.x)) return false;
    if (!(std::fabs(t.y) <= e.y + halfLength * ad.y)) return false;
    if (!(std::fabs(t.z) <= e.z + halfLength * ad.z)) return false;
    if (!(std::fabs(t.y * d.z - t.z * d.y) <= e.y * ad.z + e.z * ad.y)) return false;
    if (!(std::fabs(t.z * d.x - t.x * d.z) <= e.x * ad.z + e.z * ad.x)) return false;
    return std::fabs(t.x * d.y - t.y * d.x) <= e.x * ad.y + e.y * ad.x;
}

// Max grows to p first, then min shrinks to p.
inline void ExpandBox(VLBox& box, const VLVector3& p)
{
    if (p.x > box.maxX) box.maxX = p.x;
    if (p.y > box.maxY) box.maxY = p.y;
    if (p.z > box.maxZ) box.maxZ = p.z;
    if (p.x < box.minX) box.minX = p.x;
    if (p.y < box.minY) box.minY = p.y;
    if (p.z < box.minZ) box.minZ = p.z;
}

} // namespace vlx
