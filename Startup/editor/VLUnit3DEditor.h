#pragma once
// The editor helper of 3D units: handles to move a unit along a world axis or
// turn it about one, picked along the camera's ray, and drags that move the
// unit by one pixel's worth of world at its depth. Subclasses draw the
// outline of their class, then the gizmo when their class shows one.
#include "units/VLUnitEditor.h"
#include "vlx/VLMath.h"

namespace vlx {

class IVLGraphicDevice3D;
class IVLUnit3D;
class IVLUnitCamera;

class VLUnit3DEditor : public VLUnitEditor {
public:
    // 0 free move, 1..3 move along x, y, z, 4..6 turn about x, y, z.
    enum Handle : int { HANDLE_NONE, HANDLE_MOVE_X, HANDLE_MOVE_Y, HANDLE_MOVE_Z, HANDLE_TURN_X, HANDLE_TURN_Y, HANDLE_TURN_Z };

    explicit VLUnit3DEditor(IVLUnit* unit);

    int Drag(const int* point, const int* delta, IVLUnit* camera) override;
    int EndDrag() override;
    int GetScreenPosition(int* out, IVLUnit* camera) override;
    int SetScreenPosition(const int* point, IVLUnit* camera) override;
    bool PickHandle(const int* point, IVLUnit* camera) override;
    int ResetHandle() override;
    bool IsDragging() override { return handle_ != HANDLE_NONE; }

    int HandleKind() const { return handle_; }

protected:
    IVLGraphicDevice3D* Device() const { return device_; }
    IVLUnit3D* Unit3D() const;
    // The twelve edges of a box, drawn with the world transform as it stands.
    void DrawBoxEdges(const VLBox& box, int flags);
    // The outline of a unit at a point: the edges of the box of half-side `half` around it.
    void DrawBoxAt(const VLVector3& centre, float half);
    // The world transform set to identity.
    void ResetWorld();
    // The move or turn handles of the editor's tool, around the unit's Position.
    void DrawGizmo();

private:
    void DrawMoveHandles(const VLVector3& p);
    void DrawTurnHandles(const VLVector3& p);
    void DrawCircle(const VLVector3& centre, int handle, u32 colour);
    int DragMove(const VLVector3& position, const int* delta, IVLUnitCamera* camera);
    int DragTurn(const VLVector3& position, const int* point, IVLUnitCamera* camera);

    IVLGraphicDevice3D* device_ = nullptr;
    int handle_ = HANDLE_NONE;
};

} // namespace vlx
