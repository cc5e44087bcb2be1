#pragma once
// An area in the editor: its outline with a square on every point; the
// editor host selects, moves, inserts and removes outline points, and the
// area is triangulated again after each edit.
#include <vector>
#include "VLUnit2DEditor.h"
#include "vlx/VL2DTempl.h"

namespace vlx {

class VLUnitArea;

class VLUnitAreaEditor : public VLUnit2DEditor {
public:
    using VLUnit2DEditor::VLUnit2DEditor;

    int Draw() override;
    int MovePoint(const int* delta) override;
    int SelectPoint(const int* point) override;
    int InsertPoint(const int* point) override;
    int RemovePoint(const int* point) override;
    bool HitPoint(const int* point) override;

    int SelectedPoint() const { return selected_; }

private:
    VLUnitArea* Area() const;
    // The outline point nearest to a screen point (the first of equals); -1 without points.
    int NearestPoint(const int* point) const;
    // Triangulates the changed outline and records the change.
    void Rebuild();

    int selected_ = -1;
};

} // namespace vlx
