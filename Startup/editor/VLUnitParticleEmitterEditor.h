#pragma once
// An emitter in the editor: a cube of two units around it and no gizmo.
#include "VLUnit3DEditor.h"

namespace vlx {

class VLUnitParticleEmitterEditor : public VLUnit3DEditor {
public:
    using VLUnit3DEditor::VLUnit3DEditor;
    int Draw() override;
};

} // namespace vlx
