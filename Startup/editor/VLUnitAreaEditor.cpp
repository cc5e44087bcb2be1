/*
 * Edits an area unit's outline, a closed loop of points stored relative to the area's absolute
 * position. Draw joins each point to the next, wrapping from last to first, with a square on each.
 * NearestPoint and HitPoint map a screen point onto outline points, and SelectPoint stores the
 * nearest index in selected_ for MovePoint to shift. InsertPoint and RemovePoint change the point
 * list, then Rebuild retriangulates and commits.
 */
#include "VLUnitAreaEditor.h"
#include <cmath>
#include "VLEditorContext.h"
#include "VLEditorSquare.h"
#include "units2d/VLUnitArea.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// The side of the square drawn on each point of the outline.
constexpr int kPointSquare = 6;

// Points at the int ends lie further apart than a 64-bit square holds.
__int128 SquaredDistance(s64 ax, s64 ay, s64 bx, s64 by)
{
    // Each squared difference can come near 2^64, beyond the s64 range.
    const __int128 dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

} // namespace

VLUnitArea* VLUnitAreaEditor::Area() const
{
    return dynamic_cast<VLUnitArea*>(Unit());
}

int VLUnitAreaEditor::Draw()
{
    IVLGraphicDevice2D* device = VLUnit2D::Device2D();
    VLUnitArea* area = Area();
    if (!device || !area) return 0;
    const s32* p = area->AbsolutePosition();
    const std::vector<VLPos2D>& outline = area->outline_;
    const u32 colour = EditorColour();
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const VLPos2D& a = outline[i];
        // The modulo closes the loop, so the last point joins the first.
        const VLPos2D& b = outline[(i + 1) % outline.size()];
        const int from[2] = {SaturatedSum(p[0], a.x), SaturatedSum(p[1], a.y)};
        const int to[2] = {SaturatedSum(p[0], b.x), SaturatedSum(p[1], b.y)};
        device->DrawLine2D(&from, &to, colour);
        const int square[4] = {SaturatedSum(from[0], -kPointSquare / 2), SaturatedSum(from[1], -kPointSquare / 2),
                               SaturatedSum(from[0], kPointSquare / 2), SaturatedSum(from[1], kPointSquare / 2)};
        device->DrawRect2D(&square, colour, nullptr);
    }
    return 0;
}

int VLUnitAreaEditor::NearestPoint(const int* point) const
{
    VLUnitArea* area = Area();
    if (!area) return -1;
    const s32* p = area->AbsolutePosition();
    int nearest = -1;
    __int128 best = 0;
    for (std::size_t i = 0; i < area->outline_.size(); ++i) {
        const VLPos2D& o = area->outline_[i];
        const __int128 d = SquaredDistance(point[0], point[1], s64(p[0]) + o.x, s64(p[1]) + o.y);
        // Ties keep the lower index; an empty outline returns -1.
        if (nearest < 0 || d < best) {
            nearest = static_cast<int>(i);
            best = d;
        }
    }
    return nearest;
}

int VLUnitAreaEditor::SelectPoint(const int* point)
{
    // A click far from every point still selects the nearest one. Only an empty outline or a
    // missing area leaves -1.
    selected_ = NearestPoint(point);
    return 0;
}

bool VLUnitAreaEditor::HitPoint(const int* point)
{
    VLUnitArea* area = Area();
    if (!area) return false;
    const s32* p = area->AbsolutePosition();
    for (const VLPos2D& o : area->outline_) {
        const s64 x = s64(p[0]) + o.x, y = s64(p[1]) + o.y;
        // Hits use the same 6-pixel square Draw puts on each point.
        if (InSquare(point, x, y, kPointSquare)) return true;
    }
    return false;
}

void VLUnitAreaEditor::Rebuild()
{
    // Callers reach this only after finding the area.
    Area()->Triangulate();
    Commit(VLUnit2D::kOutlineUid);
}

int VLUnitAreaEditor::MovePoint(const int* delta)
{
    VLUnitArea* area = Area();
    // A stale or unset selection is refused with 1 before anything moves.
    if (!area || selected_ < 0 || static_cast<std::size_t>(selected_) >= area->outline_.size()) return 1;
    VLPos2D& moved = area->outline_[static_cast<std::size_t>(selected_)];
    const VLPos2D old = moved;
    // The triangles are copied before the move, so a failed Triangulate can restore both the point
    // and the previous triangles.
    std::vector<VLPos2D> oldTriangles = area->triangles_;
    moved.x = SaturatedSum(moved.x, delta[0]);
    moved.y = SaturatedSum(moved.y, delta[1]);
    if (area->Triangulate() != 0) {
        moved = old;
        area->triangles_ = std::move(oldTriangles);
    }
    // Commit runs whether the move held or was rolled back.
    Commit(VLUnit2D::kOutlineUid);
    return 0;
}

int VLUnitAreaEditor::InsertPoint(const int* point)
{
    VLUnitArea* area = Area();
    if (!area) return 1;
    std::vector<VLPos2D>& outline = area->outline_;
    const s32* p = area->AbsolutePosition();
    // The click in outline coordinates, held as doubles so the subtraction cannot overflow.
    const double qx = double(point[0]) - p[0], qy = double(point[1]) - p[1];
    int after = -1;
    VLPos2D foot;
    double best = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const VLPos2D& a = outline[i];
        const VLPos2D& b = outline[(i + 1) % outline.size()];
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        const double length = ex * ex + ey * ey;
        if (length == 0) continue;
        // t is where the click's projection falls along the edge from a to b. With a = (0,0), b =
        // (10,0) and a click at (3,5), t = 0.3 and the foot is (3,0).
        const double t = ((qx - a.x) * ex + (qy - a.y) * ey) / length;
        // Projections onto an end or beyond it are skipped, as are the zero-length edges above.
        if (t <= 0 || t >= 1) continue;
        VLPos2D f;
        f.x = RoundToInt(a.x + t * ex);
        f.y = RoundToInt(a.y + t * ey);
        const double d = (f.x - qx) * (f.x - qx) + (f.y - qy) * (f.y - qy);
        if (after < 0 || d < best) {
            after = static_cast<int>(i);
            foot = f;
            best = d;
        }
    }
    // No edge had the click's projection strictly inside it, so nothing changes and 0 is returned.
    if (after < 0) return 0;
    // The foot goes right after edge start a, splitting that edge in two.
    outline.insert(outline.begin() + after + 1, foot);
    Rebuild();
    return 0;
}

int VLUnitAreaEditor::RemovePoint(const int* point)
{
    VLUnitArea* area = Area();
    // Removal needs at least four points, so the outline keeps three or more.
    if (!area || area->outline_.size() < 4) return 1;
    const int nearest = NearestPoint(point);
    area->outline_.erase(area->outline_.begin() + nearest);
    Rebuild();
    return 0;
}

} // namespace vlx
