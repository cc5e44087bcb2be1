#include "VLUnitNode2DEditor.h"
#include "VLEditorContext.h"
#include "units2d/VLUnitNode2D.h"
#include "vlx/IVLGraphicDevice2D.h"

namespace vlx {

int VLUnitNode2DEditor::Draw()
{
    IVLGraphicDevice2D* device = VLUnit2D::Device2D();
    const VLUnitNode2D* node = dynamic_cast<const VLUnitNode2D*>(Unit());
    if (!device || !node) return 0;
    const int s = static_cast<int>(node->Size());
    const s32* p = node->AbsolutePosition();
    const int corners[4][2] = {{p[0] - s, p[1] - s}, {p[0] + s, p[1] - s}, {p[0] + s, p[1] + s}, {p[0] - s, p[1] + s}};
    const u32 colour = EditorColour();
    for (int k = 0; k < 4; ++k) device->DrawLine2D(&corners[k], &corners[(k + 1) % 4], colour);
    return DrawHandles();
}

} // namespace vlx
