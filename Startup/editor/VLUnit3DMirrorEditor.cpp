/*
 * Draws a mirror unit's outline as a rectangle of its Size, centred on the origin of the mirror
 * matrix's space in its y = 0 plane. It then calls DrawGizmo, which resets the world transform
 * before drawing the handles.
 */
#include "VLUnit3DMirrorEditor.h"
#include "VLEditorContext.h"
#include "units3d/VLUnit3DMirror.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLMirror.h"

namespace vlx {

int VLUnit3DMirrorEditor::Draw()
{
    VLUnit3DMirror* unit = dynamic_cast<VLUnit3DMirror*>(Unit());
    IVLMirror* mirror = unit ? unit->Mirror() : nullptr;
    if (!Device() || !mirror) return 0;
    Device()->SetTransform(VL_TRANSFORM_WORLD, mirror->GetMatrix());
    const float w = unit->Size()[0] / 2, h = unit->Size()[1] / 2;
    const float corners[4][3] = {{-w, 0, -h}, {w, 0, -h}, {w, 0, h}, {-w, 0, h}};
    for (int k = 0; k < 4; ++k) {
        const float* a = corners[k];
        const float* b = corners[(k + 1) % 4];
        const VLFloat6 edge{a[0], a[1], a[2], b[0], b[1], b[2]};
        Device()->DrawLine3D(&edge, EditorColour(), 0);
    }
    DrawGizmo();
    return 0;
}

} // namespace vlx
