/*
 * Checks a pack file and reads its directory, and undoes the XOR scrambling of entry bytes.
 * ReadHeader must come first: ReadDirectory takes the entry count from the header it returned and
 * the directory block whose size it checked. Each directory record states its own length. A record
 * is kept only when it, its zero-ended path and its data range all lie inside the block and the
 * file. A refusal gives false, with a text in `error` when one is asked for.
 */
#include "VLPakReader.h"
#include <cstring>
#include "vlx/VLByteReader.h"

namespace vlx {

namespace {

bool Refuse(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

std::string Record(u32 index) { return "record " + std::to_string(index); }

} // namespace

bool VLPakReader::ReadHeader(const u8* bytes, std::size_t size, u64 fileSize, VLPakHeader* out, std::string* error)
{
    VLByteReader reader(bytes, size);
    char magic[4];
    reader.ReadBytes(magic, sizeof magic);
    VLPakHeader header;
    header.entryCount = reader.ReadU32();
    header.directorySize = reader.ReadU32();
    header.flags = reader.ReadU32();
    // Failed is checked once, after the magic and all three fields have been read. The file size
    // is checked here too, so the subtraction on the next check cannot wrap.
    if (reader.Failed() || fileSize < VLPakHeader::kSize) return Refuse(error, "header is cut short");
    if (std::memcmp(magic, "PAK ", 4) != 0) return Refuse(error, "not a pack file");
    if (header.entryCount == 0) return Refuse(error, "pack holds no entries");
    if (header.directorySize > fileSize - VLPakHeader::kSize)
        return Refuse(error, "directory runs past the end of the file");
    // Dividing, not multiplying, keeps the u32 count from overflowing. For example, 3 entries in a
    // 70-byte directory give 70 / 25 = 2, which is fewer than 3, so the header is refused.
    if (header.entryCount > header.directorySize / kMinRecordSize)
        return Refuse(error, "more entries than the directory can hold");
    *out = header;
    return true;
}

bool VLPakReader::ReadDirectory(const VLPakHeader& header, const u8* block, std::size_t size, u64 fileSize,
                                std::vector<VLPakEntry>* out, std::string* error)
{
    VLByteReader reader(block, size);
    std::vector<VLPakEntry> entries;
    entries.reserve(header.entryCount);
    for (u32 i = 0; i < header.entryCount; ++i) {
        const std::size_t start = reader.Position();
        VLPakEntry entry;
        entry.dataOffset = reader.ReadU32();
        entry.dataSize = reader.ReadU32();
        reader.Skip(4);
        const u32 length = reader.ReadU32();
        reader.Skip(8);
        if (reader.Failed()) return Refuse(error, Record(i) + " runs past the directory");
        if (length < kMinRecordSize) return Refuse(error, Record(i) + " is shorter than a record");
        // Start never exceeds size here, because the fixed fields were read successfully.
        if (length > size - start) return Refuse(error, Record(i) + " runs past the directory");
        const char* path = reinterpret_cast<const char*>(block + reader.Position());
        // The terminator is searched for only inside this record, so a path cannot run on into the
        // next one. Bytes after the zero are padding, which the Seek below passes over.
        const std::size_t room = start + length - reader.Position();
        const void* end = std::memchr(path, 0, room);
        if (!end) return Refuse(error, Record(i) + " has a path without its terminating zero");
        const std::size_t pathLength = static_cast<std::size_t>(static_cast<const char*>(end) - path);
        if (pathLength > kMaxPathLength)
            return Refuse(error, Record(i) + " has a path longer than " + std::to_string(kMaxPathLength) + " bytes");
        entry.path.assign(path, pathLength);
        // The sum is taken in 64 bits. An offset of 0xFFFFFFF0 with a size of 0x20 would wrap in
        // u32 and seem to fit.
        if (static_cast<u64>(entry.dataOffset) + entry.dataSize > fileSize)
            return Refuse(error, Record(i) + " has its data past the end of the file");
        reader.Seek(start + length);
        entries.push_back(std::move(entry));
    }
    // The output is changed only when every record has been accepted.
    out->swap(entries);
    return true;
}

void VLPakReader::Unscramble(u8* bytes, std::size_t count, u64 position, const u8 key[7])
{
    // Eight bytes at a time: the key written out twice holds the eight key
    // bytes that follow any of its seven phases, and eight bytes on the phase
    // has moved by one (8 mod 7).
    u8 repeated[14];
    for (int i = 0; i < 14; ++i) repeated[i] = key[i % 7];
    // The phase is the position modulo 7, so the byte at entry offset 10 takes key[3].
    std::size_t k = static_cast<std::size_t>(position % 7);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        u64 word;
        u64 mask;
        std::memcpy(&word, bytes + i, sizeof word);
        // K is at most 6, so the eight bytes copied end at repeated[13].
        std::memcpy(&mask, repeated + k, sizeof mask);
        word ^= mask;
        std::memcpy(bytes + i, &word, sizeof word);
        k = k == 6 ? 0 : k + 1;
    }
    // The tail is done byte by byte. From position 3 with 10 bytes, the word uses phases 3..6 and
    // 0..3, then k is 4, so the last two bytes take key[4] and key[5].
    for (; i < count; ++i) {
        bytes[i] ^= key[k];
        if (++k == 7) k = 0;
    }
}

} // namespace vlx
