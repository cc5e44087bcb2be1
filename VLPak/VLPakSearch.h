#pragma once
#include <string>
#include "VLPakTrieNode.h"
#include "VLPakTriePath.h"
#include "vlx/IVLFile.h"

namespace vlx {

// A search of the module's IVLFile: a cursor over the payloads of the packs'
// tries in slot order, then the search of the file system below.
struct VLPakSearch {
    static constexpr u32 kPacksDone = 0xFFFFFFFFu;

    u32 slot = kPacksDone;
    u32 node = VLPakTrieNode::kNone;
    u32 payload = 0;
    VLPakTriePath path;        // of the cursor's node
    std::string pattern;       // normalised, matched against the packs' paths
    std::string passedPattern; // handed to the file system below
    bool belowStarted = false;
    VLSearchHandle below = nullptr;
};

} // namespace vlx
