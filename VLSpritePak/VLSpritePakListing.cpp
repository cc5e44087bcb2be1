// Listings: the packed names first, then the file system below.
#include "VLSpritePakInterface.h"
#include "vlx/VLPackPaths.h"

namespace vlx {

namespace {

// A trailing dot is dropped and a trailing "*.*" is a single star, as the
// file system below treats them.
std::string TrimPattern(std::string pattern)
{
    // Erasing the last two characters keeps the star, so "ui\\*.*" becomes "ui\\*".
    if (pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, "*.*") == 0)
        pattern.erase(pattern.size() - 2);
    else if (!pattern.empty() && pattern.back() == '.')
        pattern.pop_back();
    return pattern;
}

} // namespace

VLSearchHandle VLSpritePakInterface::FindFirst(const std::string& pattern, VLFindEntry* out)
{
    if (!out) return nullptr;
    VLSpritePakSearch* search = new VLSpritePakSearch();
    // Only packed names are matched against the normalised pattern. The file system below later
    // gets the original pattern and applies its own rules to it.
    search->pattern = Normalise(TrimPattern(pattern));
    search->original = pattern;
    // The first entry comes through FindNext, so a pattern that matches neither packed names nor
    // anything below yields no handle at all.
    if (FindNext(search, out) != VL_OK) {
        delete search;
        return nullptr;
    }
    return search;
}

bool VLSpritePakInterface::NextPackedName(VLSpritePakSearch* search, VLFindEntry* out)
{
    for (auto it = directory_.From(search->next); it != directory_.End(); ++it) {
        if (!MatchPackPattern(search->pattern, it->first)) continue;
        // The next call starts after this name.
        search->next = it->first + '\0';
        const std::string& stored = it->second.stored;
        const std::size_t slash = stored.rfind('\\');
        *out = VLFindEntry();
        // Only the last part of the stored spelling is reported.
        out->name = slash == std::string::npos ? stored : stored.substr(slash + 1);
        // Folder entries report attributes 3 and sprites report 1; neither reports a size.
        out->attributes = it->second.values.front().directory ? 3u : 1u;
        out->size = 0;
        return true;
    }
    return false;
}

int VLSpritePakInterface::FindNext(VLSearchHandle handle, VLFindEntry* out)
{
    VLSpritePakSearch* search = static_cast<VLSpritePakSearch*>(handle);
    if (!search || !out) return VL_NOTFOUND;
    if (search->inPacks) {
        if (NextPackedName(search, out)) return VL_OK;
        // Once the packed names run out, the search switches to the file system below for good.
        search->inPacks = false;
        if (!below_) return VL_FAILED;
        search->below = below_->FindFirst(search->original, out);
        return search->below ? VL_OK : VL_FAILED;
    }
    if (!search->below || !below_) return VL_FAILED;
    return below_->FindNext(search->below, out) == VL_OK ? VL_OK : VL_FAILED;
}

int VLSpritePakInterface::FindClose(VLSearchHandle handle)
{
    VLSpritePakSearch* search = static_cast<VLSpritePakSearch*>(handle);
    if (!search) return VL_BADARGUMENT;
    if (search->below && below_) below_->FindClose(search->below);
    delete search;
    return VL_OK;
}

} // namespace vlx
