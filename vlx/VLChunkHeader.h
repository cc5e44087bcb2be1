#pragma once
// The 16-byte header at the start of every chunk of a binary vlx file. Each
// block owner writes its own header (size 0, patched by EndChunk) and reads it
// back through IVLSerialize.
#include "VLByteReader.h"
#include "VLByteWriter.h"

namespace vlx {

struct VLChunkHeader {
    static constexpr u32 kSize = 16;

    u32 id = 0;
    u32 version = 0;  // major in the high 16 bits, minor in the low 16 bits
    u32 size = 0;     // bytes from the first byte of the header to the end of the chunk
    u32 reserved = 0; // written as 0, ignored on reading

    void Encode(VLByteWriter* out) const
    {
        out->WriteU32(id);
        out->WriteU32(version);
        out->WriteU32(size);
        out->WriteU32(reserved);
    }

    bool Decode(VLByteReader* in)
    {
        id = in->ReadU32();
        version = in->ReadU32();
        size = in->ReadU32();
        reserved = in->ReadU32();
        return !in->Failed();
    }
};

} // namespace vlx
