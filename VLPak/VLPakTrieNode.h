#pragma once
#include "VLPakPayload.h"

namespace vlx {

// One character of the paths of a pack. Links are node indexes of the trie;
// kNone marks a missing link.
struct VLPakTrieNode {
    static constexpr u32 kNone = 0xFFFFFFFFu;

    char character = 0;
    u32 parent = kNone;
    u32 sibling = kNone;
    u32 child = kNone;
    // At most one payload of each kind, in the order they came.
    u32 payloadCount = 0;
    VLPakPayload payloads[2];
};

} // namespace vlx
