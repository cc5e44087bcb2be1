/*
 * Turns the queued entries into one pack. Write first emits a 16-byte header (magic, entry count,
 * directory size, scrambled flag), then one record per entry, then each entry's data in the same
 * order through WriteData. The record offsets are worked out from the entry sizes before any data
 * is read, so the bytes WriteData produces must match each size. WriteTo writes into a ".part"
 * file, flushes it and renames it over the target.
 */
#include "PakWriter.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include "platform/os/OsFileRename.h"

namespace vlxtools {

namespace {

constexpr std::uint32_t kHeaderSize = 16;
// The six 32-bit fields that come before the path in each record.
constexpr std::uint32_t kRecordFields = 24;
// Data is copied 64 KiB at a time, so a large source file is never held whole in memory.
constexpr std::size_t kPiece = 1 << 16;

void PutU32(std::ostream& out, std::uint32_t value)
{
    // Least significant byte first.
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t RecordLength(const std::string& path, std::uint32_t padding)
{
    // Example: a 5-byte path gives 24 + 5 + 1 = 30 bytes, rounded up to 32; with padding 4 the
    // record is 36 bytes.
    const std::uint32_t bare = kRecordFields + static_cast<std::uint32_t>(path.size()) + 1;
    return ((bare + 3) & ~3u) + padding;
}

bool Fail(std::string* why, const std::string& text)
{
    if (why) *why = text;
    return false;
}

} // namespace

void PakWriter::SetScrambled(const char key[7])
{
    scrambled_ = true;
    std::memcpy(key_, key, sizeof key_);
}

void PakWriter::Add(const std::string& path, const std::string& data, std::uint32_t padding)
{
    entries_.push_back({path, data, std::string(), data.size(), padding});
}

void PakWriter::AddFile(const std::string& path, const std::string& nativeSource, std::uint64_t size)
{
    entries_.push_back({path, std::string(), nativeSource, size, 0});
}

std::uint64_t PakWriter::Size() const
{
    std::uint64_t size = kHeaderSize;
    // Summed in 64 bits, so a pack past 4 GiB shows here before anything is written.
    for (const Entry& e : entries_) size += RecordLength(e.path, e.padding) + e.size;
    return size;
}

std::string PakWriter::Build() const
{
    std::ostringstream out;
    Write(out, nullptr);
    return out.str();
}

bool PakWriter::WriteData(std::ostream& out, const Entry& entry, std::string* why) const
{
    std::ifstream file;
    if (!entry.source.empty()) {
        file.open(entry.source, std::ios::binary);
        if (!file) return Fail(why, "cannot read " + entry.source);
    }
    std::string piece;
    for (std::uint64_t done = 0; done < entry.size; done += piece.size()) {
        const std::size_t wanted = entry.size - done < kPiece ? static_cast<std::size_t>(entry.size - done) : kPiece;
        if (entry.source.empty()) {
            piece = entry.data.substr(static_cast<std::size_t>(done), wanted);
        } else {
            piece.resize(wanted);
            file.read(&piece[0], static_cast<std::streamsize>(wanted));
            // A short read means the file has shrunk since its size was taken; the peek after the
            // loop catches a file that has grown.
            if (static_cast<std::size_t>(file.gcount()) != wanted)
                return Fail(why, entry.source + " changed while it was packed");
        }
        // The key follows the position within the entry.
        if (scrambled_)
            for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(piece[i] ^ key_[(done + i) % 7]);
        // The key index runs on across pieces: byte 65536 of an entry uses key_[65536 % 7], which
        // is key_[2].
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    if (!entry.source.empty() && file.peek() != std::ifstream::traits_type::eof())
        return Fail(why, entry.source + " changed while it was packed");
    return true;
}

bool PakWriter::Write(std::ostream& out, std::string* why) const
{
    std::uint32_t directorySize = 0;
    for (const Entry& e : entries_) directorySize += RecordLength(e.path, e.padding);

    out.write("PAK ", 4);
    PutU32(out, static_cast<std::uint32_t>(entries_.size()));
    PutU32(out, directorySize);
    PutU32(out, scrambled_ ? 1u : 0u);

    // The first data byte follows the header and the whole directory.
    std::uint64_t dataOffset = kHeaderSize + directorySize;
    for (const Entry& e : entries_) {
        const std::uint32_t length = RecordLength(e.path, e.padding);
        // Offsets and sizes are stored in 32 bits, which is why callers keep Size() within 4 GiB.
        PutU32(out, static_cast<std::uint32_t>(dataOffset));
        PutU32(out, static_cast<std::uint32_t>(e.size));
        PutU32(out, 0);
        PutU32(out, length);
        PutU32(out, 0);
        PutU32(out, 0);
        out << e.path;
        // Zeros for the terminator, the rounding to four and the padding.
        out << std::string(length - kRecordFields - e.path.size(), '\0');
        dataOffset += e.size;
    }
    for (const Entry& e : entries_)
        if (!WriteData(out, e, why)) return false;
    out.flush();
    return out.good() || Fail(why, "the pack does not write whole");
}

bool PakWriter::WriteTo(const std::string& nativePath, std::string* why) const
{
    const std::string beside = nativePath + ".part";
    std::ofstream file(beside, std::ios::binary | std::ios::trunc);
    if (!file) return Fail(why, "cannot create " + beside);
    bool ok = Write(file, why);
    file.close();
    // Closing flushes the buffered bytes, so a full disk may only show up here.
    if (ok && file.fail()) ok = Fail(why, "the pack does not write whole");
    if (ok && !vlos::FlushFile(beside)) ok = Fail(why, "the pack does not reach the disk");
    if (ok && !vlos::RenameFile(beside, nativePath)) ok = Fail(why, "cannot replace " + nativePath);
    // A failed run leaves no partial file beside the target.
    if (!ok) std::remove(beside.c_str());
    return ok;
}

} // namespace vlxtools
