/*
 * Hands the unit factory the class-declaration function of each 3D unit class, each at its own
 * fixed built-in index. The indices are not contiguous (1–4, 12, 19, 23–26, 29, 31, 33), so the
 * slots between them are not set here.
 */
#include "RegisterUnits3D.h"
#include "VLUnit3D.h"
#include "VLUnit3DFog.h"
#include "VLUnit3DMirror.h"
#include "VLUnitCamera.h"
#include "VLUnitDecal.h"
#include "VLUnitDisplay3D.h"
#include "VLUnitLight.h"
#include "VLUnitMesh.h"
#include "VLUnitNode3D.h"
#include "VLUnitParticleEmitter.h"
#include "VLUnitShader.h"
#include "VLUnitShadow.h"
#include "VLUnitShadowSpot.h"
#include "units/VLUnitFactory.h"

namespace vlx {

// Each DeclareClass is only passed by address here, not called.
void RegisterUnits3D()
{
    VLUnitFactory::SetBuiltinDeclaration(1, &VLUnit3D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(2, &VLUnitDisplay3D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(3, &VLUnitCamera::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(4, &VLUnitMesh::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(12, &VLUnitLight::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(19, &VLUnitNode3D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(23, &VLUnitParticleEmitter::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(24, &VLUnit3DFog::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(25, &VLUnit3DMirror::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(26, &VLUnitShadow::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(29, &VLUnitShader::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(31, &VLUnitShadowSpot::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(33, &VLUnitDecal::DeclareClass);
}

} // namespace vlx
