#pragma once
// A 3D node in the editor: its Size as a cube around it, then the gizmo.
#include "VLUnit3DEditor.h"

namespace vlx {

class VLUnitNode3DEditor : public VLUnit3DEditor {
public:
    using VLUnit3DEditor::VLUnit3DEditor;
    int Draw() override;
};

} // namespace vlx
