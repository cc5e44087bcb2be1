#include "VLUnitParticleEmitterEditor.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLUnit3D.h"

namespace vlx {

int VLUnitParticleEmitterEditor::Draw()
{
    IVLUnit3D* unit = Unit3D();
    if (!Device() || !unit) return 0;
    ResetWorld();
    const VLVector3 p = *unit->GetPosition();
    DrawBoxEdges({p.x - 1, p.y - 1, p.z - 1, p.x + 1, p.y + 1, p.z + 1}, 0);
    return 0;
}

} // namespace vlx
