/*
 * Chooses where a unit draws: the render-target unit its reference names, or the back buffer.
 */
#include "VLRenderTargetMaker.h"
#include "scene/VLGraphic.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

void VLRenderTargetMaker::ChooseTarget(IVLUnitRef* renderTarget)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    const int target = renderTarget ? renderTarget->GetTargetIndex() : -1;
    // A null reference, index -1, no factory, or a unit that is no maker all fall back to a null
    // target.
    VLRenderTargetMaker* maker =
        target != -1 && factory ? dynamic_cast<VLRenderTargetMaker*>(factory->GetUnitObject(target)) : nullptr;
    if (maker)
        maker->MakeCurrentTarget();
    else if (VLGraphic* graphic = VLGraphic::Instance())
        graphic->SetRenderTarget(nullptr);
}

} // namespace vlx
