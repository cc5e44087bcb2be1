#pragma once
// A mirror in the editor: its rectangle in the mirror object's space, then the gizmo.
#include "VLUnit3DEditor.h"

namespace vlx {

class VLUnit3DMirrorEditor : public VLUnit3DEditor {
public:
    using VLUnit3DEditor::VLUnit3DEditor;
    int Draw() override;
};

} // namespace vlx
