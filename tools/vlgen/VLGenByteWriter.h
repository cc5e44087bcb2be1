#pragma once
// The test-data generator's own little-endian writer. It shares no code with
// the engine's readers on purpose: a reading fault must not be able to hide
// behind a writer that makes the same mistake.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vlgen {

class VLGenByteWriter {
public:
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void S32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v);
    void Floats(const float* v, std::size_t count);
    void Raw(const std::vector<std::uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // A name in a fixed 32-byte field, zero-filled.
    void Name32(const std::string& name);
    // Zeros up to the next multiple of 16 of the size.
    void Pad16();
    // Zeros up to an absolute size.
    void PadTo(std::size_t size);
    void PatchU32(std::size_t offset, std::uint32_t v);

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace vlgen
