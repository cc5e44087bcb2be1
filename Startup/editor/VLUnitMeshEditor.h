#pragma once
// A mesh in the editor: the edges of its world bounding box, then the gizmo;
// nothing at all while it has no mesh (an empty box).
#include "VLUnit3DEditor.h"

namespace vlx {

class VLUnitMeshEditor : public VLUnit3DEditor {
public:
    using VLUnit3DEditor::VLUnit3DEditor;
    int Draw() override;
};

} // namespace vlx
