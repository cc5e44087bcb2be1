#pragma once
// The editor helper of 2D units: the unit's rectangle with its corners, a
// move handle per axis or a turn handle, and drags in screen pixels.
#include "units/VLUnitEditor.h"

namespace vlx {

class VLUnit2D;

class VLUnit2DEditor : public VLUnitEditor {
public:
    // 0 free move, 1 along x, 2 along y, 3 turn.
    enum DragMode : int { DRAG_FREE, DRAG_X, DRAG_Y, DRAG_TURN };

    explicit VLUnit2DEditor(IVLUnit* unit) : VLUnitEditor(unit) {}

    int Draw() override;
    int Drag(const int* point, const int* delta, IVLUnit* camera) override;
    int GetScreenPosition(int* out, IVLUnit* camera) override;
    int SetScreenPosition(const int* point, IVLUnit* camera) override;
    bool PickHandle(const int* point, IVLUnit* camera) override;
    int ResetHandle() override;
    bool IsDragging() override { return mode_ != DRAG_FREE; }

    virtual int DrawHandles();

    int Mode() const { return mode_; }

protected:
    VLUnit2D* Unit2D() const;
    // The outline edits of areas end like drags: the attribute is recorded as changed and the unit as modified.
    void Commit(u64 attributeUid);

private:
    int mode_ = DRAG_FREE;
};

} // namespace vlx
