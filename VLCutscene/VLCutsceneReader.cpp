/*
 * Decodes binary fields through VLByteReader from bytes that Fill pulls from the serialiser; once
 * any read fails, Fill latches the failure and zero-fills every later buffer. Texts and skips go
 * in pieces of at most 4096 bytes, so a large stored length never allocates memory up front.
 */
#include "VLCutsceneReader.h"
#include <cstring>
#include "vlx/VLByteReader.h"

namespace vlx {

namespace {

// The largest piece of a text read at once.
constexpr u32 kTextPiece = 4096;

} // namespace

VLCutsceneReader::VLCutsceneReader(IVLSerialize* serialize)
    : serialize_(serialize), xml_(serialize && serialize->IsXML())
{
}

bool VLCutsceneReader::Fill(void* buffer, u32 size)
{
    if (failed_ || !serialize_ || serialize_->Read(buffer, size) != 0) failed_ = true;
    // Zero-filled so a failed U32 gives 0, which ends loops over stored counts.
    if (failed_) std::memset(buffer, 0, size);
    return !failed_;
}

u32 VLCutsceneReader::U32()
{
    u8 bytes[4];
    Fill(bytes, 4);
    return VLByteReader(bytes, 4).ReadU32();
}

float VLCutsceneReader::F32()
{
    u8 bytes[4];
    Fill(bytes, 4);
    return VLByteReader(bytes, 4).ReadFloat();
}

u64 VLCutsceneReader::U64()
{
    u8 bytes[8];
    Fill(bytes, 8);
    return VLByteReader(bytes, 8).ReadU64();
}

bool VLCutsceneReader::String(std::string* out)
{
    const u32 count = U32();
    out->clear();
    char piece[kTextPiece];
    for (u32 done = 0; done < count && !failed_;) {
        // A 10000-byte text is read as 4096, 4096 and 1808 bytes.
        const u32 size = count - done < kTextPiece ? count - done : kTextPiece;
        if (!Fill(piece, size)) break;
        out->append(piece, size);
        done += size;
    }
    // A partly read text is dropped.
    if (failed_) out->clear();
    return !failed_;
}

bool VLCutsceneReader::Skip(u32 count)
{
    u8 piece[kTextPiece];
    for (u32 done = 0; done < count && !failed_;) {
        const u32 size = count - done < kTextPiece ? count - done : kTextPiece;
        Fill(piece, size);
        done += size;
    }
    return !failed_;
}

bool VLCutsceneReader::SkipString() { return Skip(U32()); }

} // namespace vlx
