/*
 * Makes one empty texture slot and one empty mask per page, and releases every texture it holds on
 * destruction.
 */
#include "VLSpritePakPageSet.h"

namespace vlx {

VLSpritePakPageSet::VLSpritePakPageSet(u32 pageCount, int maskKind)
    : maskKind_(maskKind), pages_(pageCount, nullptr), masks_(pageCount)
{
}

VLSpritePakPageSet::~VLSpritePakPageSet()
{
    for (IVLTexture* page : pages_)
        if (page) page->Release();
}

} // namespace vlx
