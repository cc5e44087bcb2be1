/*
 * Appends values to bytes_ low byte first; every multi-byte write goes through U8, and the padding
 * helpers only append zeros.
 */
#include "VLGenByteWriter.h"
#include <cstring>

namespace vlgen {

void VLGenByteWriter::U16(std::uint16_t v)
{
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
}

void VLGenByteWriter::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void VLGenByteWriter::F32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void VLGenByteWriter::Floats(const float* v, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) F32(v[i]);
}

void VLGenByteWriter::Name32(const std::string& name)
{
    // Names of 32 bytes or more are cut to 32 and keep no zero terminator.
    const std::size_t length = name.size() < 32 ? name.size() : 32;
    for (std::size_t i = 0; i < length; ++i) U8(static_cast<std::uint8_t>(name[i]));
    Zeros(32 - length);
}

// The outer % 16 makes an aligned size add nothing: size 20 adds 12 zeros, size 32 adds none.
void VLGenByteWriter::Pad16() { Zeros((16 - bytes_.size() % 16) % 16); }

void VLGenByteWriter::PadTo(std::size_t size)
{
    if (size > bytes_.size()) Zeros(size - bytes_.size());
}

void VLGenByteWriter::PatchU32(std::size_t offset, std::uint32_t v)
{
    // offset + 4 must not exceed Size(); the bytes are overwritten in place, and the size does not
    // change.
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace vlgen
