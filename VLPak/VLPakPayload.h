#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

enum VLPakPayloadKind : u32 { VL_PAK_FILE = 0, VL_PAK_DIRECTORY = 1 };

// What a path of a pack trie stands for: a directory record, as a file or as
// one of the folders above it.
struct VLPakPayload {
    u32 record = 0;
    u32 kind = VL_PAK_FILE;
};

} // namespace vlx
