/*
 * Builds the "Area" unit on Unit2D. Init sets a default 80 by 60 rectangle outline, and each
 * outline change reruns Triangulate to refill the triangles from the host's triangulation service.
 * Draw only offsets those triangles by the absolute position, while Pick walks the outline itself
 * with a winding count, so picking never depends on the triangulation.
 */
#include "VLUnitArea.h"

#include <algorithm>
#include <climits>

#include "units/VLAttributeRow.h"
#include "core/HostCore.h"
#include "editor/VLUnitAreaEditor.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitScriptBinding.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/IVLTriangulation.h"
#include "vlx/StructureMember.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// A colour hook that does nothing: a changed Color shows at the next draw.
void ColorChanged(IVLUnknown*) {}

// The quadrant of p around t: 0 right-below, 1 left-below, 2 left-above, 3 right-above (y down).
int Quadrant(const VLPos2D& p, s64 tx, s64 ty)
{
    // Points on the test point's column count as right and points on its row count as below, so no
    // point lies between quadrants.
    if (p.x >= tx) return p.y >= ty ? 0 : 3;
    return p.y >= ty ? 1 : 2;
}

// Script-set positions and outline points reach the int ends: their sums stop there.
s32 SaturatedSum(s64 a, s64 b) { return static_cast<s32>(std::clamp<s64>(a + b, INT_MIN, INT_MAX)); }

} // namespace

VLUnit* VLUnitArea::Create() { return new VLUnitArea(); }

int VLUnitArea::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Area";
    infos.description = "2D class which defines polygonal area on screen";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitArea::Create;
    infos.parentIndex = factory->FindClassByName("Unit2D");
    int classIndex = -1;
    // Returns -1 when "Unit2D" is undeclared or registration is refused, and then registers
    // neither Color nor GetCenter.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Color", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitArea, color_), 1, &ColorChanged, kColorUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    if (VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance())
        lua->RegisterClassFunction(classIndex, "GetCenter", &VLUnitArea::GetCenterMethod,
                                   "() -> {x, y}: Position plus the sum of the outline's points (not their mean)");
    return classIndex;
}

int VLUnitArea::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnitArea::IID && !IsClosed()) {
        *out = static_cast<IVLUnitArea*>(this);
        return 0;
    }
    return VLUnit2D::QueryInterface(id, out);
}

int VLUnitArea::SetDrawable(bool drawable)
{
    // IsDrawn reads pickable_, so the setting is mirrored here before the base records it.
    pickable_ = drawable;
    return VLUnit2D::SetDrawable(drawable);
}

int VLUnitArea::Triangulate()
{
    // Cleared first: without a triangulation service the area draws nothing and 0 is returned.
    triangles_.clear();
    if (!triangulation_) return 0;
    return triangulation_->Triangulate(&outline_, &triangles_);
}

int VLUnitArea::Draw()
{
    VLUnit2D::Draw();
    IVLGraphicDevice2D* device = Device2D();
    if (!device) return 0;
    const s32 x = absPosition_[0], y = absPosition_[1];
    // Read in threes; one or two leftover points form no triangle.
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const int points[6] = {x + triangles_[i].x,     y + triangles_[i].y,     x + triangles_[i + 1].x,
                               y + triangles_[i + 1].y, x + triangles_[i + 2].x, y + triangles_[i + 2].y};
        device->DrawTriangle2D(&points, color_);
    }
    return 0;
}

// A winding count over the outline in order, starting from its last point:
// each quarter turn around the point counts one, a jump across two quadrants
// two, signed by the side of the edge the point lies on.
bool VLUnitArea::Pick(const int* point, float* distance, IVLUnit*)
{
    if (outline_.size() < 3) return false;
    // Moved into outline coordinates, in 64 bits so the differences cannot overflow.
    const s64 tx = static_cast<s64>(point[0]) - absPosition_[0];
    const s64 ty = static_cast<s64>(point[1]) - absPosition_[1];
    s64 winding = 0;
    const VLPos2D* b = &outline_.back();
    // Take the default rectangle and a point 40,30 from the absolute position: the quadrants run 1
    // (last point), then 2, 3, 0, 1, which is four quarter steps forward, winding 4, a hit. At
    // 100,30 they run 1, 2, 2, 1, 1, one step forward and one back, winding 0, a miss.
    int e = Quadrant(*b, tx, ty);
    for (const VLPos2D& f : outline_) {
        const int h = Quadrant(f, tx, ty);
        if (h != e) {
            if (h == (e + 1) % 4) {
                ++winding;
            } else if (e == (h + 1) % 4) {
                --winding;
            } else {
                const s64 bx = b->x, by = b->y, fx = f.x, fy = f.y;
                // For opposite quadrants, the comparison tells which side of the edge from b to f
                // the point lies on, which gives a signed half turn.
                winding += ty * (bx - fx) < (tx - bx) * (by - fy) + by * (bx - fx) ? 2 : -2;
            }
        }
        b = &f;
        e = h;
    }
    const bool hit = winding != 0;
    if (hit && distance) *distance = -1.0f;
    return hit;
}

VLPos2D VLUnitArea::Center() const
{
    VLPos2D center;
    // Starts from the relative Position. The default rectangle at the origin gives 0+0+80+80+0 and
    // 0+0+0+60+60, that is 160,120.
    center.x = position_[0];
    center.y = position_[1];
    for (const VLPos2D& p : outline_) {
        center.x = SaturatedSum(center.x, p.x);
        center.y = SaturatedSum(center.y, p.y);
    }
    return center;
}

int VLUnitArea::GetCenterMethod(lua_State* L, IVLUnit* unit, int* results)
{
    VLUnitArea* area = dynamic_cast<VLUnitArea*>(unit);
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    // If the unit is not an area or there is no binding, nothing is pushed and results is left
    // unset.
    if (!area || !lua) return 0;
    const VLPos2D center = area->Center();
    StructureMember members[2] = {};
    members[0].name = "x";
    members[0].type = STRUCT_MEMBER_INT;
    members[0].integer = center.x;
    members[1].name = "y";
    members[1].type = STRUCT_MEMBER_INT;
    members[1].integer = center.y;
    lua->PushStructure(L, members, 2, nullptr, 0);
    *results = 1;
    return 0;
}

int VLUnitArea::Init()
{
    const int result = VLUnit2D::Init();
    SetDrawable(true);
    triangulation_ = HostQuery<IVLTriangulation>();
    Device2D();
    color_ = 0x80000080;
    // The area starts invisible; IsDrawn ignores that flag and needs only drawable and active.
    SetFlags(GetFlags() & ~static_cast<u32>(UNIT_VISIBLE));
    outline_.clear();
    const VLPos2D corners[4] = {{0, 0}, {80, 0}, {80, 60}, {0, 60}};
    outline_.assign(corners, corners + 4);
    const s32 origin[2] = {0, 0};
    SetPosition(origin);
    SetRenderList(3);
    // Triangulated only after the outline is filled, because assigning to the vector runs no
    // outline hook.
    Triangulate();
    InstallEditor<VLUnitAreaEditor>();
    return result;
}

} // namespace vlx
