#pragma once
// A light in the editor: a cube of two units around it, then the gizmo.
#include "VLUnit3DEditor.h"

namespace vlx {

class VLUnitLightEditor : public VLUnit3DEditor {
public:
    using VLUnit3DEditor::VLUnit3DEditor;
    int Draw() override;
};

} // namespace vlx
