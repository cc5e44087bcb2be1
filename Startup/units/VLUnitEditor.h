#pragma once
// The editor helper a unit owns in editor mode: it draws the unit's outline
// and handles when the unit is the selected one, answers whether a screen
// point hits a handle, and turns the editor host's drags into new positions
// and rotations. The unit makes it at Init and deletes it at Close; outside
// editor mode units have none. Points are screen pixels; cameras are camera
// units, or null.
#include "vlx/VLTypes.h"

namespace vlx {

class IVLUnit;

class VLUnitEditor {
public:
    explicit VLUnitEditor(IVLUnit* unit) : unit_(unit) {}
    VLUnitEditor(const VLUnitEditor&) = delete;
    VLUnitEditor& operator=(const VLUnitEditor&) = delete;
    virtual ~VLUnitEditor() = default;

    virtual int Draw() { return 0; }
    virtual int Drag(const int* /*point*/, const int* /*delta*/, IVLUnit* /*camera*/) { return 0; }
    virtual int MovePoint(const int* /*delta*/) { return 0; }
    virtual int EndDrag() { return 0; }
    virtual int SelectPoint(const int* /*point*/) { return 0; }
    virtual int InsertPoint(const int* /*point*/) { return 0; }
    virtual int RemovePoint(const int* /*point*/) { return 0; }
    virtual bool HitPoint(const int* /*point*/) { return false; }
    virtual int GetScreenPosition(int* /*out*/, IVLUnit* /*camera*/) { return 1; }
    virtual int SetScreenPosition(const int* /*point*/, IVLUnit* /*camera*/) { return 1; }
    virtual bool PickHandle(const int* /*point*/, IVLUnit* /*camera*/) { return false; }
    virtual int ResetHandle() { return 0; }
    virtual bool IsDragging() { return false; }

    IVLUnit* Unit() const { return unit_; }

protected:
    // Tells the unit factory that an edit changed one of the unit's attributes.
    void RecordChange(u64 attributeUid);

private:
    IVLUnit* unit_;
};

} // namespace vlx
