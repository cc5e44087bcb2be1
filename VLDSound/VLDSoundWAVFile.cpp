/*
 * Parses a RIFF WAVE file through an IVLFile. Open reads the 12-byte RIFF header and clamps the
 * RIFF end to the file size. It then finds the "fmt " chunk, reads the format, and calls Rewind,
 * which locates the "data" chunk and resets unread_. Read copies data from the offset implied by
 * unread_, wraps to the first data byte at the end and fills silence when a pass yields nothing.
 * Every read seeks first, so no file position is assumed between calls.
 */
#include "VLDSoundWAVFile.h"
#include <cstring>
#include "vlx/VLByteReader.h"

namespace vlx {

namespace {

// "RIFF", the four-byte RIFF size and "WAVE".
constexpr u32 kRiffHeader = 12;
// Four-byte chunk ID followed by a four-byte size.
constexpr u32 kChunkHeader = 8;
// Tag, channels, rate, byte rate, block alignment and bits per sample.
constexpr u32 kPcmFormatBytes = 16;

// Compares exactly four bytes; IDs are not terminated in the file.
bool IsId(const u8* bytes, const char* id) { return std::memcmp(bytes, id, 4) == 0; }

} // namespace

VLDSoundWAVFile::~VLDSoundWAVFile() { Close(); }

void VLDSoundWAVFile::Close()
{
    if (file_) files_->Close(file_);
    file_ = nullptr;
    extra_.clear();
}

bool VLDSoundWAVFile::ReadAt(u32 position, void* out, u32 size)
{
    if (files_->Seek(file_, static_cast<s32>(position), 0) != 0) return false;
    u32 done = 0;
    // A short read counts as failure, so callers never parse a partial header.
    return files_->Read(file_, out, size, &done) == 0 && done == size;
}

int VLDSoundWAVFile::Open(const std::string& path)
{
    if (!files_ || files_->Open(path, VL_FILE_READ, &file_) != 0) {
        file_ = nullptr;
        return 1;
    }
    u8 header[kRiffHeader];
    // A file under 12 bytes cannot hold the RIFF header.
    if (files_->GetSize(file_, &fileSize_) != 0 || fileSize_ < kRiffHeader || !ReadAt(0, header, kRiffHeader))
        return 1;
    VLByteReader riff(header, sizeof header);
    riff.Skip(4);
    const u32 riffSize = riff.ReadU32();
    if (!IsId(header, "RIFF") || !IsId(header + 8, "WAVE")) return 1;
    // The RIFF chunk cannot reach past the end of the file.
    const u64 end = static_cast<u64>(kChunkHeader) + riffSize;
    // Example: a RIFF size of 1000 in a 600-byte file gives end 1008, so riffEnd_ becomes 600.
    riffEnd_ = end < fileSize_ ? static_cast<u32>(end) : fileSize_;
    u32 start = 0;
    u32 size = 0;
    // Chunks are searched from byte 12, just past "WAVE"; anything shorter than the 16 fixed
    // format bytes is rejected.
    if (!FindChunk("fmt ", kRiffHeader, &start, &size) || size < kPcmFormatBytes || !ReadFormat(start, size))
        return 1;
    // Opening succeeds only if a "data" chunk is found as well.
    return Rewind();
}

bool VLDSoundWAVFile::FindChunk(const char* id, u32 from, u32* dataStart, u32* size)
{
    u64 position = from;
    // Stops once a whole chunk header no longer fits before riffEnd_; position is 64-bit, so a
    // huge stated size cannot wrap around.
    while (position + kChunkHeader <= riffEnd_) {
        u8 header[kChunkHeader];
        if (!ReadAt(static_cast<u32>(position), header, kChunkHeader)) return false;
        VLByteReader chunk(header, sizeof header);
        chunk.Skip(4);
        const u32 chunkSize = chunk.ReadU32();
        const u64 body = position + kChunkHeader;
        // Example: a body at 44 with a size of 5000 and riffEnd_ of 1044 gives a size of 1000.
        if (IsId(header, id)) {
            *dataStart = static_cast<u32>(body);
            // What the file does not hold is not part of the chunk.
            *size = body + chunkSize <= riffEnd_ ? chunkSize : static_cast<u32>(riffEnd_ - body);
            return true;
        }
        // Chunks are word-aligned: an odd size is followed by a pad byte.
        position = body + chunkSize + (chunkSize & 1u);
    }
    return false;
}

bool VLDSoundWAVFile::ReadFormat(u32 start, u32 size)
{
    // The fixed fields, the extra size and at most that many extra bytes.
    const u32 wanted = size < kPcmFormatBytes + 2 + 0xFFFFu ? size : kPcmFormatBytes + 2 + 0xFFFFu;
    std::vector<u8> bytes(wanted);
    if (!ReadAt(start, bytes.data(), wanted)) return false;
    VLByteReader format(bytes.data(), bytes.size());
    formatTag_ = format.ReadU16();
    channels_ = format.ReadU16();
    sampleRate_ = format.ReadU32();
    format.ReadU32(); // bytes per second
    format.ReadU16(); // block alignment
    bitsPerSample_ = format.ReadU16();
    if (format.Failed()) return false;
    extra_.clear();
    // Tag 1 (PCM) carries no extra block. Other tags read the extra size and keep only as many
    // bytes as the chunk holds.
    if (formatTag_ != 1 && format.Remaining() >= 2) {
        const u16 extraSize = format.ReadU16();
        const std::size_t kept = extraSize < format.Remaining() ? extraSize : format.Remaining();
        extra_.resize(kept);
        format.ReadBytes(extra_.data(), kept);
    }
    return true;
}

int VLDSoundWAVFile::Rewind()
{
    u32 start = 0;
    u32 size = 0;
    if (!FindChunk("data", kRiffHeader, &start, &size)) return 1;
    dataStart_ = start;
    dataSize_ = size;
    // The whole data chunk is unread again.
    unread_ = size;
    return 0;
}

void VLDSoundWAVFile::Read(void* destination, u32 size)
{
    u8* out = static_cast<u8*>(destination);
    bool rewound = false;
    while (size > 0) {
        const u32 wanted = size < unread_ ? size : unread_;
        u32 done = 0;
        // The offset is dataStart_ plus the bytes already read. When nothing is left or the seek
        // fails, done stays 0 and the wrap logic below takes over.
        if (wanted > 0 && files_->Seek(file_, static_cast<s32>(dataStart_ + dataSize_ - unread_), 0) == 0)
            files_->Read(file_, out, wanted, &done);
        unread_ -= done;
        out += done;
        size -= done;
        // Any progress re-arms the wrap, so a later pass may rewind again.
        if (done > 0) rewound = false;
        if (size == 0) break;
        // A pass that gives nothing just after a rewind would give nothing
        // for ever (empty data): the rest becomes silence.
        if (rewound || Rewind() != 0) {
            // 8-bit samples are unsigned with silence at 0x80; wider samples are signed, so
            // silence is 0.
            std::memset(out, bitsPerSample_ == 8 ? 0x80 : 0x00, size);
            break;
        }
        rewound = true;
    }
}

void VLDSoundWAVFile::GetFormat(VLSoundStreamFormat* out) const
{
    out->sampleRate = sampleRate_;
    out->channels = channels_;
    out->bitsPerSample = bitsPerSample_;
    // totalBytes is the data size after it was bounded by the file's length.
    out->totalBytes = dataSize_;
}

} // namespace vlx
