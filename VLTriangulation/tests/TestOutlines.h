#pragma once
// Simple outlines for the triangulation's tests and benchmark, all running
// counter-clockwise with y up. Header-only so that the benchmark shares them.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include "vlx/VL2DTempl.h"

namespace vlxtest {

using OutlinePoints = std::vector<vlx::VLPos2D>;

inline vlx::VLPos2D RoundedPoint(double x, double y)
{
    return {static_cast<vlx::s32>(std::lround(x)), static_cast<vlx::s32>(std::lround(y))};
}

// A regular polygon of n corners.
inline OutlinePoints ConvexOutline(int n, double radius)
{
    OutlinePoints outline;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        outline.push_back(RoundedPoint(radius * std::cos(a), radius * std::sin(a)));
    }
    return outline;
}

// Star-shaped about the origin: corners at random radii, evenly spread angles
// (so long outlines stay simple), many of them reflex.
inline OutlinePoints StarOutline(int n, std::mt19937& random)
{
    const double radius = 1000.0 * n;
    std::uniform_real_distribution<double> scale(0.3, 1.0);
    OutlinePoints outline;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = radius * scale(random);
        outline.push_back(RoundedPoint(r * std::cos(a), r * std::sin(a)));
    }
    return outline;
}

// A band wound twice around the centre: out along the outer edge, back along
// the inner one.
inline OutlinePoints SpiralOutline(int samplesPerTurn, double turns)
{
    const int samples = static_cast<int>(samplesPerTurn * turns);
    const double pitch = 40.0;
    const double width = 100.0;
    OutlinePoints outline;
    for (int i = 0; i <= samples; ++i) {
        const double a = 2.0 * M_PI * i / samplesPerTurn;
        const double r = 100.0 + pitch * a + width;
        outline.push_back(RoundedPoint(r * std::cos(a), r * std::sin(a)));
    }
    for (int i = samples; i >= 0; --i) {
        const double a = 2.0 * M_PI * i / samplesPerTurn;
        const double r = 100.0 + pitch * a;
        outline.push_back(RoundedPoint(r * std::cos(a), r * std::sin(a)));
    }
    return outline;
}

// A bar with `teeth` teeth standing up from it, all edges axis-parallel, so
// that many corners share a height.
inline OutlinePoints CombOutline(int teeth)
{
    OutlinePoints outline{{0, 0}, {20 * teeth, 0}};
    for (int i = teeth - 1; i >= 0; --i) {
        outline.push_back({20 * i + 20, 100});
        outline.push_back({20 * i + 10, 100});
        outline.push_back({20 * i + 10, 30});
        outline.push_back({20 * i, 30});
    }
    return outline;
}

} // namespace vlxtest
