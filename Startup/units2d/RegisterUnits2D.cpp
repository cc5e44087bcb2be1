/*
 * Tells the unit factory which declaration function fills each built-in class slot used by the 2D
 * unit classes.
 */
#include "RegisterUnits2D.h"
#include "VLUnit2D.h"
#include "VLUnitArea.h"
#include "VLUnitCollisionGroup.h"
#include "VLUnitDisplay2D.h"
#include "VLUnitEmbeddable.h"
#include "VLUnitFader.h"
#include "VLUnitLayer.h"
#include "VLUnitMouseCursor.h"
#include "VLUnitNode2D.h"
#include "VLUnitPSBlender.h"
#include "VLUnitRect.h"
#include "VLUnitRenderTarget.h"
#include "VLUnitSprite.h"
#include "VLUnitTimer.h"
#include "units/VLUnitFactory.h"

namespace vlx {

// Each slot number gets one class's DeclareClass; slots not listed are left as they are. Unit2D,
// at slot 5, looks up its parent class "Unit" by name when it is declared. That lookup means
// "Unit" must already be registered by then, and if it is not, Unit2D's declaration returns -1.
void RegisterUnits2D()
{
    VLUnitFactory::SetBuiltinDeclaration(5, &VLUnit2D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(6, &VLUnitDisplay2D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(7, &VLUnitSprite::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(8, &VLUnitEmbeddable::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(9, &VLUnitRect::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(10, &VLUnitMouseCursor::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(11, &VLUnitFader::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(18, &VLUnitArea::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(20, &VLUnitNode2D::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(21, &VLUnitTimer::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(22, &VLUnitLayer::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(28, &VLUnitRenderTarget::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(30, &VLUnitCollisionGroup::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(32, &VLUnitPSBlender::DeclareClass);
}

} // namespace vlx
