#pragma once
// The one bounded little-endian reader of the engine's stored formats. It reads
// from a span of memory and never past its end: a read that does not fit sets
// the failure flag, leaves its output untouched and moves the reader to the end
// of what may be read, so that every later read fails too and loops driven by
// counts taken from a file stop. Header-only so that modules use it as well.
#include <cstring>
#include <string>
#include "VLTypes.h"

namespace vlx {

class VLByteReader {
public:
    VLByteReader() = default;
    VLByteReader(const void* data, std::size_t size)
        : data_(static_cast<const u8*>(data)), size_(data ? size : 0), limit_(size_)
    {
    }

    std::size_t Size() const { return size_; }
    std::size_t Position() const { return position_; }
    // Where reading stops: the end of the span, or an earlier end set by SetLimit.
    std::size_t Limit() const { return limit_; }
    std::size_t Remaining() const { return position_ < limit_ ? limit_ - position_ : 0; }
    bool Failed() const { return failed_; }
    void ClearFailure() { failed_ = false; }

    // Reads stop at `end` (at most the span's size) until the limit is changed.
    void SetLimit(std::size_t end) { limit_ = end < size_ ? end : size_; }
    void ClearLimit() { limit_ = size_; }

    // Moves to an absolute position; a position beyond the limit fails.
    bool Seek(std::size_t position)
    {
        if (position > limit_) return Fail();
        position_ = position;
        return true;
    }

    bool Skip(std::size_t count)
    {
        if (count > Remaining()) return Fail();
        position_ += count;
        return true;
    }

    // The next `count` bytes where they fit, left unread; null where they do not.
    const u8* Peek(std::size_t count) const { return count > Remaining() ? nullptr : data_ + position_; }

    bool ReadBytes(void* out, std::size_t count)
    {
        if (count > Remaining()) return Fail();
        if (count) std::memcpy(out, data_ + position_, count);
        position_ += count;
        return true;
    }

    u8 ReadU8() { return static_cast<u8>(ReadLittleEndian(1)); }
    u16 ReadU16() { return static_cast<u16>(ReadLittleEndian(2)); }
    u32 ReadU32() { return static_cast<u32>(ReadLittleEndian(4)); }
    u64 ReadU64() { return ReadLittleEndian(8); }
    s32 ReadS32() { return static_cast<s32>(ReadU32()); }
    float ReadFloat()
    {
        const u32 bits = ReadU32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Exactly `count` bytes as text.
    bool ReadString(std::string* out, std::size_t count)
    {
        if (count > Remaining()) return Fail();
        out->assign(reinterpret_cast<const char*>(data_ + position_), count);
        position_ += count;
        return true;
    }

    // A text stored as a 32-bit length and that many bytes.
    bool ReadString32(std::string* out)
    {
        const u32 count = ReadU32();
        return !failed_ && ReadString(out, count);
    }

    // A text stored as a 16-bit length and that many bytes.
    bool ReadString16(std::string* out)
    {
        const u16 count = ReadU16();
        return !failed_ && ReadString(out, count);
    }

private:
    bool Fail()
    {
        failed_ = true;
        if (position_ < limit_) position_ = limit_;
        return false;
    }

    u64 ReadLittleEndian(std::size_t count)
    {
        if (count > Remaining()) {
            Fail();
            return 0;
        }
        u64 value = 0;
        for (std::size_t i = 0; i < count; ++i) value |= static_cast<u64>(data_[position_ + i]) << (8 * i);
        position_ += count;
        return value;
    }

    const u8* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t limit_ = 0;
    std::size_t position_ = 0;
    bool failed_ = false;
};

} // namespace vlx
