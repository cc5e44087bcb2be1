#pragma once
// The quaternion and transform blends of animation playback.
#include <cmath>
#include "vlx/VLMath.h"

namespace vlx {

// t = 0 gives a, t = 1 gives b; the shorter way round, not normalised. Near
// opposite rotations blend through a perpendicular one.
inline VLQuaternion SlerpQuaternion(const VLQuaternion& a, const VLQuaternion& bIn, float t)
{
    if (t == 1.0f) return bIn;
    VLQuaternion b = bIn;
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (c < 0) {
        c = -c;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float ka, kb;
    if (1.0f + c > 0.05f) {
        if (1.0f - c >= 0.05f) {
            const float theta = std::acos(c);
            const float s = std::sin(theta);
            ka = std::sin((1.0f - t) * theta) / s;
            kb = std::sin(t * theta) / s;
        } else {
            ka = 1.0f - t;
            kb = t;
        }
        return {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb};
    }
    const VLQuaternion p{-b.y, b.x, -b.w, b.z};
    kb = std::sin((t - 0.5f) * VL_PI);
    ka = std::sin((1.0f - t) * VL_PI);
    return {b.x * kb + p.x * ka, b.y * kb + p.y * ka, b.z * kb + p.z * ka, b.w * kb + p.w * ka};
}

// Rotations multiplied, translations added, scales multiplied per axis.
inline VLTransform CombineTransform(const VLTransform& a, const VLTransform& b)
{
    VLTransform out;
    MultiplyQuaternion(a.rotation, out.rotation, b.rotation);
    NormalizeQuaternion(out.rotation);
    out.translation = VectorAdd(a.translation, b.translation);
    out.scale = {a.scale.x * b.scale.x, a.scale.y * b.scale.y, a.scale.z * b.scale.z};
    return out;
}

} // namespace vlx
