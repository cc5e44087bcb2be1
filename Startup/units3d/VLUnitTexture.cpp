/*
 * Loads a unit's texture from a path that is first resolved against that unit, and releases a
 * texture through the slot that holds it.
 */
#include "VLUnitTexture.h"
#include "core/HostCore.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLSerialize.h"

namespace vlx {

int LoadUnitTexture(IVLGraphic& graphic, s32 unitIndex, const std::string& path, IVLResourceTexture** out)
{
    std::string absolute = path;
    // When the host offers no IVLSerialize service, the path is loaded exactly as it was given.
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(unitIndex, path, &absolute);
    return graphic.LoadTexture(absolute.c_str(), nullptr, out, false);
}

void ReleaseUnitTexture(IVLResourceTexture** slot)
{
    IVLResourceTexture* texture = *slot;
    *slot = nullptr;
    // An already empty slot releases nothing, so releasing the same slot twice is harmless.
    if (texture) texture->Release();
}

} // namespace vlx
