/*
 * Draws a marker as two perpendicular lines of half-length Size through the absolute position,
 * turned by the absolute rotation. It is picked by an axis-aligned box reaching Size from that
 * position each way. Init hides it from normal display but keeps it visible in the editor, and
 * installs its editor. When the box misses, Pick hands over to the editor's handles.
 */
#include "VLUnitNode2D.h"
#include <cmath>
#include "editor/VLUnitNode2DEditor.h"
#include "units/VLAttributeRow.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// Rounded half away from zero, held to the int range (NaN gives 0).
int Nearest(double v) { return RoundToInt(std::trunc(v + (v < 0 ? -0.5 : 0.5))); }

} // namespace

VLUnit* VLUnitNode2D::Create() { return new VLUnitNode2D(); }

int VLUnitNode2D::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Node2D";
    infos.description = "Simple 2D node";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitNode2D::Create;
    infos.parentIndex = factory->FindClassByName("Unit2D");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Size", ATTRIBUTE_U32, VL_ATTRIBUTE_OFFSET(VLUnitNode2D, size_), 1, nullptr, kSizeUid},
        {"Color", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitNode2D, color_), 1, nullptr, kColorUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitNode2D::Draw()
{
    VLUnit2D::Draw();
    IVLGraphicDevice2D* device = Device2D();
    if (!device) return 0;
    const double s = static_cast<double>(size_), r = absRotation_;
    // Worked example: Size 8 and rotation 0 give dx=-8 and dy=0. The first line runs from (x-8,y)
    // to (x+8,y), and the second from (x,y+8) to (x,y-8).
    const int dx = Nearest(-s * std::cos(r)), dy = Nearest(-s * std::sin(r));
    const int x = absPosition_[0], y = absPosition_[1];
    const int from1[2] = {SaturatedSum(x, dx), SaturatedSum(y, dy)};
    const int to1[2] = {SaturatedSum(x, -s64(dx)), SaturatedSum(y, -s64(dy))};
    // The second line is the first turned by a quarter turn: (dx,dy) becomes (dy,-dx).
    const int from2[2] = {SaturatedSum(x, dy), SaturatedSum(y, -s64(dx))};
    const int to2[2] = {SaturatedSum(x, -s64(dy)), SaturatedSum(y, dx)};
    device->DrawLine2D(&from1, &to1, color_);
    device->DrawLine2D(&from2, &to2, color_);
    return 0;
}

bool VLUnitNode2D::Pick(const int* point, float* distance, IVLUnit* camera)
{
    // Done in s64 so x+s cannot overflow. The box is half-open: the low edge hits and the high
    // edge does not.
    const s64 s = size_, x = absPosition_[0], y = absPosition_[1];
    const bool hit = x - s <= point[0] && point[0] < x + s && y - s <= point[1] && point[1] < y + s;
    // A hit reports distance -1.
    if (hit && distance) *distance = -1.0f;
    if (VLUnitEditor* editor = Editor()) {
        // With an editor, a box hit clears the active handle and a miss is tested against the
        // editor's handles instead.
        if (hit) editor->ResetHandle();
        else return PickEditorHandle(point, camera, distance, false);
    }
    return hit;
}

int VLUnitNode2D::Init()
{
    const int result = VLUnit2D::Init();
    SetDrawable(true);
    // Hidden in normal view but kept visible in the editor.
    SetFlags((GetFlags() & ~static_cast<u32>(UNIT_VISIBLE)) | UNIT_EDITOR_VISIBLE);
    size_ = 8;
    color_ = 0xFFFF0000;
    InstallEditor<VLUnitNode2DEditor>();
    return result;
}

} // namespace vlx
