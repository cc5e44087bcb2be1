/*
 * Outlines a particle emitter as a cube of half-size 1 around its position, without a gizmo.
 */
#include "VLUnitParticleEmitterEditor.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLUnit3D.h"

namespace vlx {

int VLUnitParticleEmitterEditor::Draw()
{
    IVLUnit3D* unit = Unit3D();
    if (!Device() || !unit) return 0;
    ResetWorld();
    DrawBoxAt(*unit->GetPosition(), 1);
    return 0;
}

} // namespace vlx
