#pragma once
#include <string>
#include "VLTypes.h"

namespace vlx {

// Where a pack stores one file: its bytes are `size` bytes of the pack file
// from `offset`; when `scrambled`, byte p of the entry was stored XORed with
// key[p mod 7].
struct VLPakEntryInfo {
    std::string packPath;
    u32 offset = 0;
    u32 size = 0;
    bool scrambled = false;
    u8 key[7] = {};
};

} // namespace vlx
