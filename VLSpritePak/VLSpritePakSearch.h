#pragma once
#include <string>
#include "vlx/IVLFile.h"

namespace vlx {

// A listing in progress: the packed names first, from the lower-case name
// `next` on, then the file system below.
struct VLSpritePakSearch {
    std::string next;
    std::string pattern; // normalised, matched against lower-case names
    std::string original;
    bool inPacks = true;
    VLSearchHandle below = nullptr;
};

} // namespace vlx
