/*
 * Implements the shared warp services: a single lookup of the host interfaces per core or device
 * start, and one pack mount per path that lasts as long as the module.
 */
#include "KdWarpServices.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

void KdWarpServices::Connect()
{
    // Later attaches reuse the pointers until Forget or SetCore clears ready_.
    if (ready_) return;
    device = QueryInterfaceT<IVLGraphicDevice3D>(core_);
    graphic = QueryInterfaceT<IVLGraphic>(core_);
    serialize = QueryInterfaceT<IVLSerialize>(core_);
    file = QueryInterfaceT<IVLFile>(core_);
    factory = QueryInterfaceT<IVLUnitFactory>(core_);
    scene = QueryInterfaceT<IVLSceneManager>(core_);
    // The movie class stays -1 when there is no factory, and then no movie records get a hidden
    // unit.
    binkClass = factory ? factory->FindClassByName("Bink") : -1;
    ready_ = true;
}

KdPackMount* KdWarpServices::PackMount(const std::string& packPath)
{
    // operator[] adds an empty slot for a new path, so each path gets exactly one mount. Its
    // address never changes because the map holds it by unique_ptr.
    std::unique_ptr<KdPackMount>& mount = mounts_[packPath];
    if (!mount) mount = std::make_unique<KdPackMount>(packPath);
    return mount.get();
}

} // namespace vlx
