#pragma once
// The sample content: a skinned cube with two joints, a bend animation and a
// bulge blendshape, built from plain numbers.
#include "VLGenAnimation.h"
#include "VLGenBlendshape.h"
#include "VLGenMesh.h"

namespace vlgen {

class VLGenSamples {
public:
    // A unit cube from y = 0 to 1 (x and z from -0.5 to 0.5): 24 vertices of
    // stride 52 (position, normal, colour, one uv set, three weights, bone
    // bytes), 36 indices clockwise seen from outside; joints "Root" and "Tip"
    // (0.5 above it); bone i is joint i, its offset the inverse world bind, so
    // the bind pose gives back the stored vertices. The bottom follows joint
    // 0, the top joint 1. One locator "Top" at (0, 1.2, 0).
    static VLGenMesh SkinnedCube();
    // A flat grid of side x side vertices (at most 256) in the XY plane with
    // the cube's vertex layout, bones and joints: the bottom half follows
    // "Root", the top half "Tip". For load and skinning benchmarks.
    static VLGenMesh SkinnedGrid(std::uint32_t side);
    // The skinned cube with a shadow volume block: its faces and, along each
    // edge, a degenerate quad joining the two faces that meet there (position,
    // normal, weights and bone bytes per vertex), for stencil shadows.
    static VLGenMesh ShadowedCube();
    // Indices of the cube's four top vertices.
    static std::vector<std::uint16_t> CubeTopVertices();
    // "Tip" turns 90 degrees about Z from frame 0 to 15; "Bulge" weighs 0 to 1.
    static VLGenAnimation BendAnimation();
    // "Bulge" lifts the cube's top by 0.25.
    static VLGenBlendshape BulgeBlendshape();
};

} // namespace vlgen
