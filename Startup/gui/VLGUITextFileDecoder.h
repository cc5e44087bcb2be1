#pragma once
// The text files of Unicode text units: UTF-16 little-endian after the mark
// FF FE, or UTF-8 beginning EF BB BF 41 and decoded from its first byte on
// (so the text starts with U+FEFF and "A"). Characters are 16 bits.
#include <cstddef>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlx {

class VLGUITextFileDecoder {
public:
    // 0 with the characters in *out, or 1 for a file of neither kind.
    static int Decode(const u8* bytes, std::size_t size, std::vector<u16>* out);
};

} // namespace vlx
