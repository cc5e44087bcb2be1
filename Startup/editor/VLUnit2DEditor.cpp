/*
 * Draws and edits a 2D unit in screen pixels. Draw outlines the unit's display rectangle offset by
 * its position, marks the four corners and then calls DrawHandles for the tool's move or turn
 * handles. PickHandle tests a click against the handle squares and stores the picked drag mode in
 * mode_. Drag then moves or turns the unit by that mode and commits each step, and ResetHandle
 * returns mode_ to free.
 */
#include "VLUnit2DEditor.h"
#include <cmath>
#include "VLEditorContext.h"
#include "VLEditorSquare.h"
#include "scene/VLGraphic.h"
#include "units2d/VLUnit2D.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// Arm length and square side of the handles, in pixels. PickHandle reuses both, so its hit squares
// sit where the handles are drawn.
constexpr int kHandleLength = 40;
constexpr int kHandleSquare = 10;
// Opaque, in the colours of the 3D gizmo's x and y: with alpha 0 the 2D
// device's alpha test would drop every pixel and leave the handles unseen.
constexpr u32 kHandleX = 0xFF0000FFu;
constexpr u32 kHandleY = 0xFF00FF00u;

void Line(VLGraphic* graphic, int x0, int y0, int x1, int y1, u32 colour)
{
    const int from[2] = {x0, y0}, to[2] = {x1, y1};
    graphic->DrawLine2D(&from, &to, colour);
}

// A square of the given size centred on a point.
void Square(VLGraphic* graphic, int x, int y, int size, u32 colour)
{
    // Example: size 10 at x = 100 gives a rect from 95 to 105, and InSquare accepts x from 95 to
    // 104 at that centre.
    const int left = SaturatedSum(x, -size / 2), top = SaturatedSum(y, -size / 2);
    const int rect[4] = {left, top, SaturatedSum(left, size), SaturatedSum(top, size)};
    graphic->DrawRect2D(&rect, colour, nullptr);
}

} // namespace

VLUnit2D* VLUnit2DEditor::Unit2D() const
{
    return dynamic_cast<VLUnit2D*>(Unit());
}

void VLUnit2DEditor::Commit(u64 attributeUid)
{
    RecordChange(attributeUid);
    Unit()->SetModified();
}

int VLUnit2DEditor::Draw()
{
    VLGraphic* graphic = VLGraphic::Instance();
    VLUnit2D* unit = Unit2D();
    if (!graphic || !unit || !VLUnit2D::Device2D()) return 0;
    const s32* p = unit->GetPosition();
    const s32* d = unit->DisplayRect();
    // The outline sits one pixel outside the display rect on the left and top only. With position
    // 10 and a rect left of 0, the left edge is drawn at x = 9.
    const int left = SaturatedSum(SaturatedSum(p[0], d[0]), -1), top = SaturatedSum(SaturatedSum(p[1], d[1]), -1);
    const int right = SaturatedSum(p[0], d[2]), bottom = SaturatedSum(p[1], d[3]);
    const u32 colour = EditorColour();
    Line(graphic, left, top, right, top, colour);
    Line(graphic, right, top, right, bottom, colour);
    Line(graphic, right, bottom, left, bottom, colour);
    Line(graphic, left, bottom, left, top, colour);
    Square(graphic, left, top, 6, colour);
    Square(graphic, right, top, 6, colour);
    Square(graphic, right, bottom, 6, colour);
    Square(graphic, left, bottom, 6, colour);
    // Draw's result is whatever DrawHandles returns, so a subclass overriding DrawHandles decides
    // it.
    return DrawHandles();
}

int VLUnit2DEditor::DrawHandles()
{
    VLGraphic* graphic = VLGraphic::Instance();
    VLUnit2D* unit = Unit2D();
    if (!graphic || !unit || !VLUnit2D::Device2D()) return 0;
    const s32* p = unit->GetPosition();
    switch (EditorToolMode()) {
    case EDITOR_TOOL_MOVE: {
        // The x arm runs 40 pixels to the right of the position, and the y arm ends at y minus 40.
        const int right = SaturatedSum(p[0], kHandleLength), up = SaturatedSum(p[1], -kHandleLength);
        Line(graphic, p[0], p[1], right, p[1], kHandleX);
        Square(graphic, right, p[1], kHandleSquare, kHandleX);
        Line(graphic, p[0], p[1], p[0], up, kHandleY);
        Square(graphic, p[0], up, kHandleSquare, kHandleY);
        break;
    }
    case EDITOR_TOOL_ROTATE: {
        const double r = unit->GetRotation();
        // The turn arm ends at angle r. With r = 0 it lies 40 pixels right of the position.
        const int x = SaturatedSum(p[0], RoundToInt(kHandleLength * std::cos(r)));
        const int y = SaturatedSum(p[1], RoundToInt(kHandleLength * std::sin(r)));
        Line(graphic, p[0], p[1], x, y, kHandleX);
        Square(graphic, x, y, kHandleSquare, kHandleX);
        break;
    }
    default: break;
    }
    return 0;
}

bool VLUnit2DEditor::PickHandle(const int* point, IVLUnit*)
{
    VLUnit2D* unit = Unit2D();
    if (!unit) return false;
    const s32* p = unit->GetPosition();
    switch (EditorToolMode()) {
    case EDITOR_TOOL_MOVE:
        // The x square is tested first, so a click inside both squares picks x. The s64 sums keep
        // the 40-pixel offset from overflowing near the int limits.
        if (InSquare(point, s64(p[0]) + kHandleLength, p[1], kHandleSquare)) mode_ = DRAG_X;
        else if (InSquare(point, p[0], s64(p[1]) - kHandleLength, kHandleSquare)) mode_ = DRAG_Y;
        else return false;
        return true;
    case EDITOR_TOOL_ROTATE: {
        const double r = unit->GetRotation();
        // Truncated, where drawing rounds; a Rotation that is not a number leaves the
        // handle on the position.
        const s64 hx = s64(p[0]) + RoundToInt(std::trunc(kHandleLength * std::cos(r)));
        const s64 hy = s64(p[1]) + RoundToInt(std::trunc(kHandleLength * std::sin(r)));
        if (!InSquare(point, hx, hy, kHandleSquare)) return false;
        mode_ = DRAG_TURN;
        return true;
    }
    default: return false;
    }
}

int VLUnit2DEditor::ResetHandle()
{
    mode_ = DRAG_FREE;
    return 0;
}

int VLUnit2DEditor::Drag(const int* point, const int* delta, IVLUnit*)
{
    VLUnit2D* unit = Unit2D();
    if (!unit) return 1;
    const s32* p = unit->GetPosition();
    if (mode_ == DRAG_TURN) {
        // acos of the normalised x gives 0 to pi, and a pointer above the position is mirrored to
        // 2 pi minus that. A pointer straight above gives v = (0, -1), acos 0 = pi/2, then r = 3
        // pi/2.
        const VLVector3 v = NormalizeVector({static_cast<float>(double(point[0]) - p[0]),
                                             static_cast<float>(double(point[1]) - p[1]), 0});
        float r = std::acos(v.x);
        if (point[1] < p[1]) r = 2.0f * VL_PI - r;
        unit->SetRotation(r);
    } else {
        // Move drags add the screen delta. DRAG_X drops the y part, DRAG_Y drops the x part, and
        // DRAG_FREE keeps both.
        const s32 moved[2] = {SaturatedSum(p[0], mode_ == DRAG_Y ? 0 : delta[0]),
                              SaturatedSum(p[1], mode_ == DRAG_X ? 0 : delta[1])};
        unit->SetPosition(moved);
    }
    // Each drag that finds its unit ends in Commit, recording the attribute and marking the unit
    // modified.
    Commit(VLUnit2D::kPositionUid);
    return 0;
}

int VLUnit2DEditor::GetScreenPosition(int* out, IVLUnit*)
{
    VLUnit2D* unit = Unit2D();
    if (!unit) return 1;
    out[0] = unit->GetPosition()[0];
    out[1] = unit->GetPosition()[1];
    return 0;
}

int VLUnit2DEditor::SetScreenPosition(const int* point, IVLUnit*)
{
    VLUnit2D* unit = Unit2D();
    if (!unit) return 1;
    const s32 position[2] = {point[0], point[1]};
    // Unlike Drag, this records no change; the unit's own SetPosition result is returned.
    return unit->SetPosition(position);
}

} // namespace vlx
