#include "PakWriter.h"
#include <cstring>
#include <fstream>

namespace vlxtools {

namespace {

constexpr std::uint32_t kHeaderSize = 16;
constexpr std::uint32_t kRecordFields = 24;

void PutU32(std::string* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t RecordLength(const std::string& path, std::uint32_t padding)
{
    const std::uint32_t bare = kRecordFields + static_cast<std::uint32_t>(path.size()) + 1;
    return ((bare + 3) & ~3u) + padding;
}

} // namespace

void PakWriter::SetScrambled(const char key[7])
{
    scrambled_ = true;
    std::memcpy(key_, key, sizeof key_);
}

void PakWriter::Add(const std::string& path, const std::string& data, std::uint32_t padding)
{
    entries_.push_back({path, data, padding});
}

std::uint64_t PakWriter::Size() const
{
    std::uint64_t size = kHeaderSize;
    for (const Entry& e : entries_) size += RecordLength(e.path, e.padding) + static_cast<std::uint64_t>(e.data.size());
    return size;
}

std::string PakWriter::Build() const
{
    std::uint32_t directorySize = 0;
    for (const Entry& e : entries_) directorySize += RecordLength(e.path, e.padding);

    std::string out = "PAK ";
    PutU32(&out, static_cast<std::uint32_t>(entries_.size()));
    PutU32(&out, directorySize);
    PutU32(&out, scrambled_ ? 1u : 0u);

    std::uint32_t dataOffset = kHeaderSize + directorySize;
    for (const Entry& e : entries_) {
        const std::uint32_t length = RecordLength(e.path, e.padding);
        PutU32(&out, dataOffset);
        PutU32(&out, static_cast<std::uint32_t>(e.data.size()));
        PutU32(&out, 0);
        PutU32(&out, length);
        PutU32(&out, 0);
        PutU32(&out, 0);
        out += e.path;
        out.append(length - kRecordFields - e.path.size(), '\0');
        dataOffset += static_cast<std::uint32_t>(e.data.size());
    }
    for (const Entry& e : entries_) {
        std::string data = e.data;
        if (scrambled_)
            for (std::size_t p = 0; p < data.size(); ++p) data[p] = static_cast<char>(data[p] ^ key_[p % 7]);
        out += data;
    }
    return out;
}

bool PakWriter::WriteTo(const std::string& nativePath) const
{
    const std::string bytes = Build();
    std::ofstream file(nativePath, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

} // namespace vlxtools
