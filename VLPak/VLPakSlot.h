#pragma once
#include <memory>
#include "VLPakRecord.h"
#include "VLPakTrie.h"

namespace vlx {

// A place in the module's list of packs: the pack mounted there (none when it
// failed to mount from the packs folder) and the trie of its paths.
struct VLPakSlot {
    bool used = false;
    bool caseSensitive = false;
    // Made by IVLPakFile::Mount, so IVLPakFile::Unmount may remove it.
    bool mountedOnRequest = false;
    // Where the slot stands in the mounting order.
    std::size_t place = 0;
    VLPakTrie trie;
    std::shared_ptr<VLPakRecord> pack;
};

} // namespace vlx
