#pragma once
// A texture a 3D unit names by a path of its own: the path is taken relative
// to the unit's scene file, as every other file a unit names.
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

class IVLResourceTexture;
class IVLGraphic;

// Loads the file at path, as the unit at unitIndex resolves it; graphic's result code.
int LoadUnitTexture(IVLGraphic& graphic, s32 unitIndex, const std::string& path, IVLResourceTexture** out);
// Empties the slot before the texture goes, so that nothing reaches it while it is released.
void ReleaseUnitTexture(IVLResourceTexture** slot);

} // namespace vlx
