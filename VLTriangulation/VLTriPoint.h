#pragma once
// A vertex of the trapezoidation and the order the sweep sees vertices in:
// by height, ties broken by x, with a small tolerance on both.
#include <cmath>

namespace vlx {

struct VLTriPoint {
    double x = 0.0;
    double y = 0.0;
};

constexpr double kTriEpsilon = 1.0e-7;

inline bool TriNear(double a, double b) { return std::fabs(a - b) <= kTriEpsilon; }

inline bool TriAbove(const VLTriPoint& a, const VLTriPoint& b)
{
    if (a.y > b.y + kTriEpsilon) return true;
    if (a.y < b.y - kTriEpsilon) return false;
    return a.x > b.x;
}

inline bool TriAboveOrSame(const VLTriPoint& a, const VLTriPoint& b)
{
    if (a.y > b.y + kTriEpsilon) return true;
    if (a.y < b.y - kTriEpsilon) return false;
    return a.x >= b.x;
}

inline bool TriBelow(const VLTriPoint& a, const VLTriPoint& b)
{
    if (a.y < b.y - kTriEpsilon) return true;
    if (a.y > b.y + kTriEpsilon) return false;
    return a.x < b.x;
}

inline bool TriSame(const VLTriPoint& a, const VLTriPoint& b) { return TriNear(a.y, b.y) && TriNear(a.x, b.x); }

// Twice the signed area of (a, b, c): positive when c lies left of a->b with y up.
inline double TriCross(const VLTriPoint& a, const VLTriPoint& b, const VLTriPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

} // namespace vlx
