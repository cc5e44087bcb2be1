/*
 * Places a newly attached 2D helper node at the screen centre once the base attach has set its
 * flags.
 */
#include "VLCutsceneNode2D.h"
#include "VLCutsceneInterface.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLUnit2D.h"
#include "vlx/VLScreenMode.h"

namespace vlx {

int VLCutsceneNode2D::Attach(IVLUnknown* unit)
{
    VLCutsceneNode::Attach(unit);
    VLCutsceneInterface* module = VLCutsceneInterface::Instance();
    IVLGraphicDevice* device = module ? module->Device() : nullptr;
    const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr;
    IVLUnit2D* node = QueryInterfaceT<IVLUnit2D>(unit);
    // Without a screen mode or a 2D face the node stays where it is.
    if (!mode || !node) return 0;
    // Halved by shift: a 1280 by 720 mode gives (640, 360); odd sizes round down.
    const s32 centre[2] = {mode->width >> 1, mode->height >> 1};
    node->SetPosition(centre);
    return 0;
}

} // namespace vlx
