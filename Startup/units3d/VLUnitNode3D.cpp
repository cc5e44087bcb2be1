/*
 * Declares class "Node3D" under "Unit3D" with a single Size attribute, and gives each unit a state
 * that is hidden at run time but shown in the editor. Draw lays three world-space lines from the
 * position, and Pick tests a box around it plus the editor handle, only in editor mode.
 */
#include "VLUnitNode3D.h"
#include "VLEditorBoxPick.h"
#include "editor/VLEditorContext.h"
#include "editor/VLUnitNode3DEditor.h"
#include "core/HostCore.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// The editor's tool mode in which nodes leave the drawing to the rotate gizmo.
constexpr int kRotateTool = 2;

} // namespace

VLUnit* VLUnitNode3D::Create() { return new VLUnitNode3D(); }

int VLUnitNode3D::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Node3D";
    infos.description = "Simple 3D node";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitNode3D::Create;
    infos.parentIndex = factory->FindClassByName("Unit3D");
    int classIndex = -1;
    // Returns -1 when "Unit3D" is not yet declared or registration fails, so that class must be
    // declared first.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Size", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitNode3D, size_), 1, nullptr, kSizeUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitNode3D::Init()
{
    const int result = VLUnit3D::Init();
    SetDrawable(true);
    SetFlags((GetFlags() & ~u32(UNIT_VISIBLE)) | UNIT_EDITOR_VISIBLE);
    size_ = 2.0f;
    InstallEditor<VLUnitNode3DEditor>();
    return result;
}

int VLUnitNode3D::Draw()
{
    IVLCore* core = HostCore();
    IVLGraphicDevice3D* device = HostQuery<IVLGraphicDevice3D>();
    if ((core && core->GetUserValue() == kRotateTool) || !device) return 0;
    const VLMatrix4 identity;
    // The line ends are already world positions, so the world transform is reset to identity.
    device->SetTransform(VL_TRANSFORM_WORLD, &identity.m);
    VLMatrix4 turn;
    MatrixFromEuler(turn, rotation_);
    const VLVector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Red, green and blue for X, Y and Z, as ARGB.
    const u32 colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int a = 0; a < 3; ++a) {
        VLVector3 direction;
        TransformPoint(turn, axes[a], direction);
        // Each axis is turned by rotation_ and scaled to size_: with no rotation, position (1, 0,
        // 0) and size 2, the X line runs to (3, 0, 0).
        const VLVector3 end = VectorAdd(position_, VectorScale(direction, size_));
        const VLFloat6 line = {position_.x, position_.y, position_.z, end.x, end.y, end.z};
        device->DrawLine3D(&line, colours[a], 0);
    }
    return 0;
}

bool VLUnitNode3D::Pick(const int* point, float* distance, IVLUnit* camera)
{
    IVLCore* core = HostCore();
    if (!EditorMode() || (core && core->IsActive())) return false;
    const bool boxHit = PickEditorBox(BoxAround(position_, size_ / 2), point, distance, camera, false);
    // The handle test runs even after a box hit and is told of it.
    const bool handleHit = PickEditorHandle(point, camera, distance, boxHit);
    return boxHit || handleHit;
}

} // namespace vlx
