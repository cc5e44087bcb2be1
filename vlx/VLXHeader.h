#pragma once
// The header at offset 0 of a binary vlx file: 16 bytes up to version
// 0x00010006, 32 bytes from 0x00010007 on (the file-kind id and 8 reserved
// bytes follow).
#include "VLByteReader.h"
#include "VLByteWriter.h"

namespace vlx {

struct VLXHeader {
    static constexpr u32 kShortSize = 16;
    static constexpr u32 kLongSize = 32;
    static constexpr u32 kMagic = 0x20584C56; // the bytes "VLX "
    static constexpr u32 kOldestVersion = 0x00010002;
    static constexpr u32 kVersion = 0x00010007; // written, and the first with the long form

    u32 magic = kMagic;
    u32 version = kVersion;
    u32 reserved0 = 0;
    u32 reserved1 = 0;
    u64 fileKindId = 0;
    u64 reserved2 = 0;

    bool HasLongForm() const { return version >= kVersion; }

    void Encode(VLByteWriter* out) const
    {
        out->WriteU32(magic);
        out->WriteU32(version);
        out->WriteU32(reserved0);
        out->WriteU32(reserved1);
        if (!HasLongForm()) return;
        out->WriteU64(fileKindId);
        out->WriteU64(reserved2);
    }

    // The first 16 bytes.
    bool DecodeShort(VLByteReader* in)
    {
        magic = in->ReadU32();
        version = in->ReadU32();
        reserved0 = in->ReadU32();
        reserved1 = in->ReadU32();
        return !in->Failed();
    }

    // The 16 bytes that follow in the long form.
    bool DecodeLong(VLByteReader* in)
    {
        fileKindId = in->ReadU64();
        reserved2 = in->ReadU64();
        return !in->Failed();
    }
};

} // namespace vlx
