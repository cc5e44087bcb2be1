/*
 * Hands the unit factory the class-declaring functions of the button, bitmap font, text and
 * Unicode text units, in built-in slots 14 through 17.
 */
#include "RegisterGuiUnits.h"
#include "VLGUIButton.h"
#include "VLGUIFont.h"
#include "VLGUIText.h"
#include "VLGUIUnicodeText.h"
#include "units/VLUnitFactory.h"

namespace vlx {

void RegisterGuiUnits()
{
    VLUnitFactory::SetBuiltinDeclaration(14, &VLGUIButton::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(15, &VLGUIFont::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(16, &VLGUIText::DeclareClass);
    VLUnitFactory::SetBuiltinDeclaration(17, &VLGUIUnicodeText::DeclareClass);
}

} // namespace vlx
