#pragma once
// What makes a triangulation right, checked exactly in integers: every corner
// is a point of the outline, the triangles cover the outline's area, no two
// overlap and each lies inside the outline.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "vlx/VL2DTempl.h"

namespace vlxtest {

using Outline = std::vector<vlx::VLPos2D>;

// Twice the signed area: positive for counter-clockwise outlines (y up).
long long DoubledArea(const Outline& outline);
Outline Reversed(Outline outline);
// (x, y) -> (-y, x): a quarter turn, which keeps the orientation.
Outline Turned(Outline outline, int quarterTurns);

// Checks `triangles` (three points each) as a triangulation of `outline`.
// Overlaps are tested pairwise only up to `overlapLimit` triangles.
::testing::AssertionResult IsTriangulationOf(const Outline& outline, const Outline& triangles,
                                             std::size_t overlapLimit = 400);

} // namespace vlxtest
