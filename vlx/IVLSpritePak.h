#pragma once
#include <string>
#include "IVLPathReader.h"
#include "IVLTexture.h"
#include "VLIds.h"

namespace vlx {

// The sprite-pack module's path reader: a packed sprite is served as a
// rectangle of a shared page texture instead of an image of its own. The
// reader operations come first, so that the resource manager uses it like any
// path reader: Open gives 0 and a handle when a pack holds the sprite, 1 and a
// null handle otherwise; Close lets go of the handle (and of the pack's pages
// with its last handle); Read answers 1; AcceptsExtension false; AcceptsPath
// tells whether a pack holds the name, sprite or directory.
class IVLSpritePak : public IVLPathReader {
public:
    static constexpr u64 IID = VLID_IVLSpritePak;

    // The hit mask the next Open builds from the pages' alpha: kind 0 none,
    // 1 one bit a pixel (alpha at or above the threshold), 2 one alpha byte a
    // pixel, 3 the 32-bit pixels.
    virtual int SetTarget(int maskKind, u32 threshold) = 0;
    // The page texture (owned by the pack), the sprite's rectangle on it, and
    // whether the pack's sprites have alpha.
    virtual int GetSpriteInfo(VLReaderHandle handle, IVLTexture** page, VLRect* rect, bool* hasAlpha) = 0;
    // The sprite's top-left entry of its page's mask (null without a mask) and
    // the mask's row length in pixels.
    virtual int GetPixels(VLReaderHandle handle, const u8** address, s32* pitch) = 0;
};

} // namespace vlx
