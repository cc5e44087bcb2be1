#include "RegisterUnits3D.h"
#include "VLUnit3D.h"
#include "VLUnitCamera.h"
#include "VLUnitDisplay3D.h"
#include "VLUnitLight.h"
#include "VLUnitNode3D.h"
#include "VLUnitShader.h"
#include "VLUnitShadow.h"
#include "VLUnitShadowSpot.h"
#include "units/VLUnitFactory.h"

namespace vlx {

void RegisterUnits3D()
{
    VLUnitFactory::SetBuiltinDeclaration(1, &VLUnit3D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(2, &VLUnitDisplay3D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(3, &VLUnitCamera::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(12, &VLUnitLight::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(19, &VLUnitNode3D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(26, &VLUnitShadow::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(29, &VLUnitShader::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(31, &VLUnitShadowSpot::DeclareClass);
}

} // namespace vlx
