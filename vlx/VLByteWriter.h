#pragma once
// Builds little-endian bytes of the engine's stored formats in memory, field
// by field, so that a record is handed to a writer in one piece.
#include <string>
#include <utility>
#include <vector>
#include "VLTypes.h"

namespace vlx {

class VLByteWriter {
public:
    VLByteWriter() = default;
    // Writes into storage taken from the caller: emptied, keeping its room.
    explicit VLByteWriter(std::vector<u8>&& storage) : bytes_(std::move(storage)) { bytes_.clear(); }

    const std::vector<u8>& Bytes() const { return bytes_; }
    const u8* Data() const { return bytes_.data(); }
    u32 Size() const { return static_cast<u32>(bytes_.size()); }
    // Room for that many bytes in one allocation, where the caller knows about how many will come.
    void Reserve(std::size_t count) { bytes_.reserve(count); }
    // Hands the bytes over, leaving the writer empty.
    std::vector<u8> Release() { return std::exchange(bytes_, {}); }

    void WriteU8(u8 value) { bytes_.push_back(value); }
    void WriteU16(u16 value) { WriteLittleEndian(value, 2); }
    void WriteU32(u32 value) { WriteLittleEndian(value, 4); }
    void WriteU64(u64 value) { WriteLittleEndian(value, 8); }
    void WriteS32(s32 value) { WriteU32(static_cast<u32>(value)); }
    void WriteBytes(const void* data, std::size_t count)
    {
        const u8* p = static_cast<const u8*>(data);
        bytes_.insert(bytes_.end(), p, p + count);
    }
    // A text as a 32-bit length and its bytes, without terminator.
    void WriteString32(const std::string& text)
    {
        WriteU32(static_cast<u32>(text.size()));
        WriteBytes(text.data(), text.size());
    }

private:
    void WriteLittleEndian(u64 value, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) bytes_.push_back(static_cast<u8>(value >> (8 * i)));
    }

    std::vector<u8> bytes_;
};

} // namespace vlx
