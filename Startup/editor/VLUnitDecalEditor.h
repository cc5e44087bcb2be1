#pragma once
// A decal in the editor: its square in its own space, over everything, and no gizmo.
#include "VLUnit3DEditor.h"

namespace vlx {

class VLUnitDecalEditor : public VLUnit3DEditor {
public:
    using VLUnit3DEditor::VLUnit3DEditor;
    int Draw() override;
};

} // namespace vlx
