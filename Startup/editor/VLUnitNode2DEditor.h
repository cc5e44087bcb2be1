#pragma once
// A 2D node in the editor: a square of its Size around it, then the handles.
#include "VLUnit2DEditor.h"

namespace vlx {

class VLUnitNode2DEditor : public VLUnit2DEditor {
public:
    using VLUnit2DEditor::VLUnit2DEditor;
    int Draw() override;
};

} // namespace vlx
