#pragma once
// The page textures of a sprite pack as loaded for one mask kind, and the
// masks built from their alpha. Every handle opened on them holds them, so
// they stay while any sprite on them is drawn, even after the pack has loaded
// newer pages for a larger mask kind.
#include <vector>
#include "vlx/IVLTexture.h"

namespace vlx {

class VLSpritePakPageSet {
public:
    VLSpritePakPageSet(u32 pageCount, int maskKind);
    ~VLSpritePakPageSet();
    VLSpritePakPageSet(const VLSpritePakPageSet&) = delete;
    VLSpritePakPageSet& operator=(const VLSpritePakPageSet&) = delete;

    int MaskKind() const { return maskKind_; }
    // The page's texture, null for a page out of range.
    IVLTexture* Page(u32 page) const { return page < pages_.size() ? pages_[page] : nullptr; }
    // The page's mask, null when none was built.
    const std::vector<u8>* Mask(u32 page) const
    {
        return page < masks_.size() && !masks_[page].empty() ? &masks_[page] : nullptr;
    }
    // Takes over a texture made for the page.
    void SetPage(u32 page, IVLTexture* texture) { pages_[page] = texture; }
    std::vector<u8>& MaskOf(u32 page) { return masks_[page]; }

private:
    int maskKind_;
    std::vector<IVLTexture*> pages_;
    std::vector<std::vector<u8>> masks_;
};

} // namespace vlx
