/*
 * Draws and drives the 3D move and turn gizmo for a unit. PickHandle casts the camera ray at the
 * handles and stores the hit in handle_. Drag then dispatches on handle_ to DragMove, which moves
 * by the screen delta scaled to world units at the unit's depth, or to DragTurn, which sets one
 * Euler angle from where the ray meets the handle's plane. EndDrag or ResetHandle clears handle_.
 * Drawing reads handle_ too: while a turn handle is held, only its circle is filled.
 */
#include "VLUnit3DEditor.h"
#include <array>
#include <cmath>
#include "VLEditorContext.h"
#include "core/HostCore.h"
#include "units3d/VLEditorBoxPick.h"
#include "units3d/VLUnit3D.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/VLScreenMode.h"

namespace vlx {

namespace {

// World lengths. Arms and turn circles reach 4 units. The move box is drawn with half-side 0.4 but
// picked with 0.8, so a pick also lands a little outside the drawn box.
constexpr float kHandleLength = 4.0f;
constexpr float kHandleBoxDrawn = 0.4f;
constexpr float kHandleBoxPicked = 0.8f;
// 64 segments stepped by pi/32 span exactly one full turn.
constexpr int kCircleSegments = 64;
constexpr u32 kAxisColours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};

const VLVector3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The point where the segment crosses the plane through origin with the
// normal; false when it runs parallel or ends before the plane, and when a
// point of no number is given (it is near nothing).
bool CrossPlane(const VLSegment& s, const VLVector3& origin, const VLVector3& normal, VLVector3* out)
{
    const VLVector3 from{s.fromX, s.fromY, s.fromZ};
    const VLVector3 direction{s.toX - s.fromX, s.toY - s.fromY, s.toZ - s.fromZ};
    const float g = VectorDot(normal, direction);
    // A direction with no component along the normal runs parallel to the plane.
    if (g == 0) return false;
    const float t = VectorDot(normal, VectorSubtract(origin, from)) / g;
    // t is the fraction along the segment. A segment from z = 0 to z = 10 against the plane z = 4
    // gives t = 0.4; outside 0 to 1, the crossing lies beyond an end.
    if (!(t >= 0 && t <= 1)) return false;
    *out = VectorAdd(from, VectorScale(direction, t));
    return true;
}

u32 Shade(u32 colour, u32 percent)
{
    // Scales each 8-bit channel by percent and forces alpha opaque. A channel of 200 at 90 percent
    // gives 180.
    const u32 r = ((colour >> 16) & 0xFF) * percent / 100;
    const u32 g = ((colour >> 8) & 0xFF) * percent / 100;
    const u32 b = (colour & 0xFF) * percent / 100;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

u32 HalfColour(u32 colour)
{
    // Halves each colour channel with a one-bit shift, keeping alpha. The mask stops the low bit
    // of one channel falling into the next.
    return (colour & 0xFF000000u) | ((colour >> 1) & 0x007F7F7Fu);
}

// The flat states of handles: no depth test, no fog, no light, no texture.
void SetHandleStates(IVLGraphicDevice3D* device)
{
    VLRenderStates states;
    states.depthTest = 0;
    states.depthWrite = 0;
    states.fog = 0;
    states.lighting = 0;
    states.textureCount = 0;
    states.cullMode = 0;
    device->SetRenderStates(&states);
}

// The circle of a turn handle: the xz plane for y, turned onto xy for z and onto yz for x.
VLVector3 CirclePoint(int handle, float angle)
{
    const float c = std::cos(angle) * kHandleLength, s = std::sin(angle) * kHandleLength;
    switch (handle) {
    case VLUnit3DEditor::HANDLE_TURN_Z: return {c, s, 0};
    case VLUnit3DEditor::HANDLE_TURN_X: return {0, c, s};
    default: return {c, 0, s};
    }
}

// Which axis a turn handle turns about, and the axis its angle is measured from.
int TurnAxis(int handle) { return handle - VLUnit3DEditor::HANDLE_TURN_X; }
// The turn about x is measured from z, the turn about y from x, and the turn about z from y.
// TurnAxis maps handles 4 to 6 onto axes 0 to 2.
int ReferenceAxis(int handle)
{
    return handle == VLUnit3DEditor::HANDLE_TURN_X ? 2 : handle == VLUnit3DEditor::HANDLE_TURN_Y ? 0 : 1;
}

// The camera an editor host hands to a drag or a screen placement: only the
// one given, no stand-in.
IVLUnitCamera* GivenCamera(IVLUnit* camera) { return camera ? QueryInterfaceT<IVLUnitCamera>(camera) : nullptr; }

float Component(const VLVector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
void SetComponent(VLVector3& v, int axis, float value) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value; }

} // namespace

// The device is looked up once. With it null, DrawGizmo and Drag do nothing.
VLUnit3DEditor::VLUnit3DEditor(IVLUnit* unit) : VLUnitEditor(unit), device_(HostQuery<IVLGraphicDevice3D>()) {}

IVLUnit3D* VLUnit3DEditor::Unit3D() const
{
    return QueryInterfaceT<IVLUnit3D>(Unit());
}

int VLUnit3DEditor::EndDrag()
{
    handle_ = HANDLE_NONE;
    return 0;
}

int VLUnit3DEditor::ResetHandle()
{
    handle_ = HANDLE_NONE;
    return 0;
}

void VLUnit3DEditor::ResetWorld()
{
    const VLMatrix4 identity;
    // Handles are placed in world coordinates, so an object transform a subclass has set, such as
    // a mirror's matrix, has to be cleared first.
    device_->SetTransform(VL_TRANSFORM_WORLD, &identity.m);
}

void VLUnit3DEditor::DrawBoxEdges(const VLBox& b, int flags)
{
    const u32 colour = EditorColour();
    const float x[2] = {b.minX, b.maxX}, y[2] = {b.minY, b.maxY}, z[2] = {b.minZ, b.maxZ};
    // Each (i, j) pair picks one edge parallel to each axis: four pairs times three edges give the
    // box's twelve.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const VLFloat6 edges[3] = {{x[0], y[i], z[j], x[1], y[i], z[j]},
                                       {x[i], y[0], z[j], x[i], y[1], z[j]},
                                       {x[i], y[j], z[0], x[i], y[j], z[1]}};
            for (const VLFloat6& edge : edges) device_->DrawLine3D(&edge, colour, flags);
        }
    }
}

void VLUnit3DEditor::DrawBoxAt(const VLVector3& centre, float half)
{
    DrawBoxEdges(BoxAround(centre, half), 0);
}

void VLUnit3DEditor::DrawGizmo()
{
    IVLUnit3D* unit = Unit3D();
    if (!device_ || !unit) return;
    const int tool = EditorToolMode();
    if (tool != EDITOR_TOOL_MOVE && tool != EDITOR_TOOL_ROTATE) return;
    ResetWorld();
    const VLVector3 p = *unit->GetPosition();
    if (tool == EDITOR_TOOL_MOVE) DrawMoveHandles(p);
    else DrawTurnHandles(p);
}

void VLUnit3DEditor::DrawMoveHandles(const VLVector3& p)
{
    // Faces of the end box: +x, -x, +y, -y, +z, -z, each a quad of two triangles.
    static constexpr u16 kQuad[6] = {0, 1, 2, 0, 2, 3};
    // Each face gets its own brightness, from 100 down to 50 percent of the axis colour, so the
    // box's faces differ without lighting.
    static constexpr u32 kShades[6] = {100, 90, 80, 70, 60, 50};
    for (int axis = 0; axis < 3; ++axis) {
        // Arm ends lie 4 units along each world axis from the position; the unit's rotation is not
        // applied.
        const VLVector3 end = VectorAdd(p, VectorScale(kAxes[axis], kHandleLength));
        const VLFloat6 line{p.x, p.y, p.z, end.x, end.y, end.z};
        device_->DrawLine3D(&line, kAxisColours[axis], 1);
        const VLBox b = BoxAround(end, kHandleBoxDrawn);
        const float corners[6][4][3] = {
            {{b.maxX, b.minY, b.minZ}, {b.maxX, b.maxY, b.minZ}, {b.maxX, b.maxY, b.maxZ}, {b.maxX, b.minY, b.maxZ}},
            {{b.minX, b.minY, b.maxZ}, {b.minX, b.maxY, b.maxZ}, {b.minX, b.maxY, b.minZ}, {b.minX, b.minY, b.minZ}},
            {{b.minX, b.maxY, b.minZ}, {b.minX, b.maxY, b.maxZ}, {b.maxX, b.maxY, b.maxZ}, {b.maxX, b.maxY, b.minZ}},
            {{b.minX, b.minY, b.maxZ}, {b.minX, b.minY, b.minZ}, {b.maxX, b.minY, b.minZ}, {b.maxX, b.minY, b.maxZ}},
            {{b.maxX, b.minY, b.maxZ}, {b.maxX, b.maxY, b.maxZ}, {b.minX, b.maxY, b.maxZ}, {b.minX, b.minY, b.maxZ}},
            {{b.minX, b.minY, b.minZ}, {b.minX, b.maxY, b.minZ}, {b.maxX, b.maxY, b.minZ}, {b.maxX, b.minY, b.minZ}}};
        std::array<VLVertex, 24> vertices{};
        std::array<u16, 36> indices{};
        for (int face = 0; face < 6; ++face) {
            for (int k = 0; k < 4; ++k) {
                VLVertex& v = vertices[static_cast<std::size_t>(face * 4 + k)];
                v.x = corners[face][k][0];
                v.y = corners[face][k][1];
                v.z = corners[face][k][2];
                v.colour = Shade(kAxisColours[axis], kShades[face]);
            }
            // Face f uses vertices 4f to 4f+3, split into triangles (0,1,2) and (0,2,3). Face 1's
            // indices are 4,5,6,4,6,7.
            for (int k = 0; k < 6; ++k) indices[static_cast<std::size_t>(face * 6 + k)] = static_cast<u16>(face * 4 + kQuad[k]);
        }
        // States are set before each box, after its arm line was drawn with the states as they
        // stood.
        SetHandleStates(device_);
        device_->DrawIndexedUser(indices.data(), 36, vertices.data(), 24, sizeof(VLVertex));
    }
}

void VLUnit3DEditor::DrawTurnHandles(const VLVector3& p)
{
    DrawCircle(p, HANDLE_TURN_Y, 0xFF808080u);
    DrawCircle(p, HANDLE_TURN_Z, 0xFFA0A0A0u);
    const bool filled = handle_ == HANDLE_NONE || handle_ == HANDLE_TURN_X;
    DrawCircle(p, HANDLE_TURN_X, filled ? 0xFF606060u : 0xFFA0A0A0u);
}

void VLUnit3DEditor::DrawCircle(const VLVector3& centre, int handle, u32 colour)
{
    // With nothing held, every circle is filled. Once a turn handle is held, only that one is
    // filled and the others draw as bare rims.
    const bool filled = handle_ == HANDLE_NONE || handle_ == handle;
    std::array<VLVertex, kCircleSegments + 1> rim{};
    // kCircleSegments + 1 points, the last repeating the first at 2 pi, so the rim lines close.
    for (int k = 0; k <= kCircleSegments; ++k) {
        const VLVector3 q = VectorAdd(centre, CirclePoint(handle, static_cast<float>(k) * VL_PI / 32.0f));
        rim[static_cast<std::size_t>(k)].x = q.x;
        rim[static_cast<std::size_t>(k)].y = q.y;
        rim[static_cast<std::size_t>(k)].z = q.z;
        rim[static_cast<std::size_t>(k)].colour = colour;
    }
    if (filled) {
        std::array<VLVertex, kCircleSegments + 1> fan{};
        fan[0].x = centre.x;
        fan[0].y = centre.y;
        fan[0].z = centre.z;
        fan[0].colour = colour;
        // Fan vertex 0 is the centre and vertices 1 to 64 are rim points 0 to 63. The last
        // triangle wraps back to vertex 1 instead of using the repeated rim point.
        for (int k = 1; k <= kCircleSegments; ++k) fan[static_cast<std::size_t>(k)] = rim[static_cast<std::size_t>(k - 1)];
        std::array<u16, kCircleSegments * 3> indices{};
        for (int k = 0; k < kCircleSegments; ++k) {
            indices[static_cast<std::size_t>(k * 3)] = 0;
            indices[static_cast<std::size_t>(k * 3 + 1)] = static_cast<u16>(k + 1);
            indices[static_cast<std::size_t>(k * 3 + 2)] = static_cast<u16>(k + 2 > kCircleSegments ? 1 : k + 2);
        }
        SetHandleStates(device_);
        device_->DrawIndexedUser(indices.data(), static_cast<unsigned>(indices.size()), fan.data(),
                                 static_cast<unsigned>(fan.size()), sizeof(VLVertex));
    }
    // A filled circle's rim is drawn at half brightness, darker than its fill.
    const u32 rimColour = filled ? HalfColour(colour) : colour;
    for (int k = 0; k < kCircleSegments; ++k) {
        const VLVertex& a = rim[static_cast<std::size_t>(k)];
        const VLVertex& b = rim[static_cast<std::size_t>(k + 1)];
        const VLFloat6 segment{a.x, a.y, a.z, b.x, b.y, b.z};
        device_->DrawLine3D(&segment, rimColour, 1);
    }
    // The radius showing the unit's angle is drawn only on filled circles.
    if (!filled) return;
    // The unit's angle about the circle's axis: a radius from the reference axis, turned.
    IVLUnit3D* unit = Unit3D();
    const int axis = TurnAxis(handle);
    const int reference = ReferenceAxis(handle);
    VLVector3 angles{0, 0, 0};
    // Only the unit's rotation about this circle's axis is kept, so the radius turns within the
    // circle's plane.
    SetComponent(angles, axis, Component(*unit->GetRotation(), axis));
    VLMatrix4 turn;
    MatrixFromEuler(turn, angles);
    VLVector3 radius;
    TransformPoint(turn, VectorScale(kAxes[reference], kHandleLength), radius);
    // The radius is drawn twice, the second copy starting 0.01 along the turn axis.
    const VLVector3 apart = VectorScale(kAxes[axis], 0.01f);
    const VLVector3 starts[2] = {centre, VectorAdd(centre, apart)};
    for (const VLVector3& s : starts) {
        const VLVector3 e = VectorAdd(s, radius);
        const VLFloat6 line{s.x, s.y, s.z, e.x, e.y, e.z};
        device_->DrawLine3D(&line, kAxisColours[reference], 1);
    }
}

bool VLUnit3DEditor::PickHandle(const int* point, IVLUnit* camera)
{
    const int tool = EditorToolMode();
    IVLUnit3D* unit = Unit3D();
    // Unlike drags and screen placement, picking falls back to the scene's active camera when no
    // camera unit is given.
    IVLUnitCamera* face = EditorCamera(camera);
    if ((tool != EDITOR_TOOL_MOVE && tool != EDITOR_TOOL_ROTATE) || !unit || !face) return false;
    VLSegment ray;
    face->ScreenToRay(point, &ray);
    const VLVector3 p = *unit->GetPosition();
    if (tool == EDITOR_TOOL_MOVE) {
        for (int axis = 0; axis < 3; ++axis) {
            // Axes are tested x, y, z, and the first box the ray crosses wins, not the nearest.
            if (SegmentIntersectsBox(BoxAround(VectorAdd(p, VectorScale(kAxes[axis], kHandleLength)), kHandleBoxPicked), ray)) {
                handle_ = HANDLE_MOVE_X + axis;
                return true;
            }
        }
        return false;
    }
    // Each turn plane is tried. A hit counts only inside the circle's radius, and the hit nearest
    // the eye wins; ties keep the earlier handle in this order.
    static constexpr int kOrder[3] = {HANDLE_TURN_Y, HANDLE_TURN_Z, HANDLE_TURN_X};
    const VLVector3 eye = *face->GetPosition();
    bool found = false;
    float nearest = 0;
    for (int handle : kOrder) {
        VLVector3 hit;
        // CrossPlane fails for rays parallel to the plane or ending before it.
        if (!CrossPlane(ray, p, kAxes[TurnAxis(handle)], &hit) || VectorDistance(hit, p) >= kHandleLength) continue;
        const float distance = VectorDistance(hit, eye);
        if (!found || distance < nearest) {
            found = true;
            nearest = distance;
            handle_ = handle;
        }
    }
    return found;
}

int VLUnit3DEditor::Drag(const int* point, const int* delta, IVLUnit* camera)
{
    IVLUnitCamera* face = GivenCamera(camera);
    IVLUnit3D* unit = Unit3D();
    if (!face || !device_ || !unit) return 1;
    const VLVector3 position = *unit->GetPosition();
    // Handles 4 to 6 turn. HANDLE_NONE and handles 1 to 3 move, with HANDLE_NONE moving freely.
    const int result = handle_ >= HANDLE_TURN_X ? DragTurn(position, point, face) : DragMove(position, delta, face);
    // Only a step returning 0 marks the unit modified; a DragTurn whose ray misses its plane also
    // returns 0.
    if (result == 0) Unit()->SetModified();
    return result;
}

int VLUnit3DEditor::DragMove(const VLVector3& position, const int* delta, IVLUnitCamera* camera)
{
    const VLFrustum* frustum = camera->GetFrustum();
    const VLScreenMode* mode = device_->GetScreenMode();
    if (!frustum || !mode || mode->width <= 0 || mode->height <= 0) return 1;
    const VLPlane* planes = frustum->planes;
    VLVector3 topLeft, topRight, bottomRight;
    // Three corners of the far-plane rectangle give the screen's right and down directions and its
    // world width and height at the far clip.
    if (!IntersectThreePlanes(planes[VLFrustum::FAR_PLANE], planes[VLFrustum::TOP_PLANE], planes[VLFrustum::LEFT_PLANE], topLeft) ||
        !IntersectThreePlanes(planes[VLFrustum::FAR_PLANE], planes[VLFrustum::TOP_PLANE], planes[VLFrustum::RIGHT_PLANE], topRight) ||
        !IntersectThreePlanes(planes[VLFrustum::FAR_PLANE], planes[VLFrustum::BOTTOM_PLANE], planes[VLFrustum::RIGHT_PLANE],
                              bottomRight))
        return 1;
    VLVector3 right = VectorSubtract(topRight, topLeft);
    VLVector3 down = VectorSubtract(bottomRight, topRight);
    const float width = VectorLength(right), height = VectorLength(down);
    right = NormalizeVector(right);
    down = NormalizeVector(down);
    // Scales the far-plane size back to the unit's depth. A unit 100 away with far clip 1000, far
    // width 2000 and 800 pixels moves 0.1 × 2000 / 800 = 0.25 world units per pixel; orthogonal
    // cameras use depth 1.
    const float depth = camera->IsOrthogonal() ? 1.0f
                                               : VectorDistance(position, *camera->GetPosition()) / camera->GetFarClip();
    // A far clip of 0 leaves no depth to scale the move by.
    if (!std::isfinite(depth)) return 1;
    const VLVector3 move =
        VectorAdd(VectorScale(right, depth * static_cast<float>(delta[0]) * width / static_cast<float>(mode->width)),
                  VectorScale(down, depth * static_cast<float>(delta[1]) * height / static_cast<float>(mode->height)));
    VLVector3 moved = position;
    // A free drag applies the whole move. An axis handle keeps only that axis's component of the
    // screen-plane move.
    if (handle_ == HANDLE_NONE) moved = VectorAdd(position, move);
    else SetComponent(moved, handle_ - HANDLE_MOVE_X, Component(position, handle_ - HANDLE_MOVE_X) + Component(move, handle_ - HANDLE_MOVE_X));
    Unit3D()->SetPosition(&moved);
    RecordChange(VLUnit3D::kPositionUid);
    return 0;
}

int VLUnit3DEditor::DragTurn(const VLVector3& position, const int* point, IVLUnitCamera* camera)
{
    VLSegment ray;
    camera->ScreenToRay(point, &ray);
    const int axis = TurnAxis(handle_);
    VLVector3 hit;
    // A ray that misses the plane leaves the rotation as it is and still returns 0.
    if (!CrossPlane(ray, position, kAxes[axis], &hit)) return 0;
    const VLVector3 v = NormalizeVector(VectorSubtract(hit, position));
    const VLVector3& reference = kAxes[ReferenceAxis(handle_)];
    // The dot is clamped to [-1, 1] so rounding past 1 cannot give acos a NaN. The cross product's
    // sign along the axis then picks the side, giving an angle from -pi to pi.
    float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, VectorDot(reference, v))));
    if (VectorDot(VectorCross(reference, v), kAxes[axis]) < 0) angle = -angle;
    VLVector3 rotation = *Unit3D()->GetRotation();
    // Only the component about the held axis is replaced; the other two angles are kept.
    SetComponent(rotation, axis, angle);
    Unit3D()->SetRotation(&rotation);
    RecordChange(VLUnit3D::kRotationUid);
    return 0;
}

int VLUnit3DEditor::GetScreenPosition(int* out, IVLUnit* camera)
{
    IVLUnitCamera* face = GivenCamera(camera);
    IVLUnit3D* unit = Unit3D();
    if (!face || !unit) return 1;
    VLProjectedPoint projected;
    face->ProjectToScreen(unit->GetPosition(), &projected);
    out[0] = projected.x;
    out[1] = projected.y;
    return 0;
}

int VLUnit3DEditor::SetScreenPosition(const int* point, IVLUnit* camera)
{
    IVLUnitCamera* face = GivenCamera(camera);
    IVLUnit3D* unit = Unit3D();
    if (!face || !unit) return 1;
    VLSegment ray;
    face->ScreenToRay(point, &ray);
    const VLVector3 from{ray.fromX, ray.fromY, ray.fromZ};
    const VLVector3 direction = NormalizeVector(VectorSubtract({ray.toX, ray.toY, ray.toZ}, from));
    // The unit is placed 40 world units along the ray from its start, whatever its depth was
    // before. No change is recorded here.
    const VLVector3 position = VectorAdd(from, VectorScale(direction, 40.0f));
    return unit->SetPosition(&position);
}

} // namespace vlx
