/*
 * Serializes a video sprite: a 40-byte header, 256 palette words, a table of absolute record
 * offsets, then one record per frame. Build run-length codes each frame with Encode after any
 * delta, and PutRunHead writes each run's head. The public fields, including the count override
 * and the marked frames, are read as they are at the time of the call.
 */
#include "VsprWriter.h"

namespace vlxtools {

namespace {

void Put32(std::vector<std::uint8_t>* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The high bit marks a fill run. Lengths below 0x7F sit in the low seven bits, and 0x7F is an
// escape followed by a 16-bit little-endian length, e.g. a fill of 200 gives 0xFF, 0xC8, 0x00.
void PutRunHead(std::vector<std::uint8_t>* out, std::size_t length, bool fill)
{
    const std::uint8_t flag = fill ? 0x80 : 0x00;
    if (length < 0x7F) {
        out->push_back(static_cast<std::uint8_t>(flag | length));
        return;
    }
    out->push_back(static_cast<std::uint8_t>(flag | 0x7F));
    out->push_back(static_cast<std::uint8_t>(length & 0xFF));
    out->push_back(static_cast<std::uint8_t>(length >> 8));
}

} // namespace

std::vector<std::uint8_t> VsprWriter::Encode(const std::vector<std::uint8_t>& bytes)
{
    // Caps any run at what the 16-bit length form holds.
    constexpr std::size_t kLongest = 0xFFFF;
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t same = 1;
        while (i + same < bytes.size() && bytes[i + same] == bytes[i] && same < kLongest) ++same;
        // A fill run costs its head plus one byte, whatever its length.
        if (same >= 3) {
            PutRunHead(&out, same, true);
            out.push_back(bytes[i]);
            i += same;
            continue;
        }
        // Literal bytes up to the next run of three.
        std::size_t end = i;
        while (end < bytes.size() && end - i < kLongest) {
            if (end + 2 < bytes.size() && bytes[end] == bytes[end + 1] && bytes[end] == bytes[end + 2]) break;
            ++end;
        }
        PutRunHead(&out, end - i, false);
        out.insert(out.end(), bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(end));
        i = end;
    }
    return out;
}

std::vector<std::uint8_t> VsprWriter::Build() const
{
    std::vector<std::uint8_t> out(magic.begin(), magic.end());
    out.resize(4, 0);
    const std::uint32_t count =
        frameCountOverride >= 0 ? static_cast<std::uint32_t>(frameCountOverride) : static_cast<std::uint32_t>(frames.size());
    // Header words after the magic: version, count, rate, key interval, width, height, the two
    // offsets as two's complement, and a zero.
    for (std::uint32_t word : {version, count, framesPerSecond, keyInterval, width, height})
        Put32(&out, word);
    Put32(&out, static_cast<std::uint32_t>(xOffset));
    Put32(&out, static_cast<std::uint32_t>(yOffset));
    Put32(&out, 0);
    for (std::uint32_t colour : palette) Put32(&out, colour);

    std::vector<std::vector<std::uint8_t>> records;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        std::vector<std::uint8_t> bytes = frames[n];
        // keyInterval 0 makes every frame a key frame; otherwise every keyInterval-th frame is
        // one, e.g. 3 gives frames 0, 3, 6.
        const bool key = keyInterval == 0 || n % keyInterval == 0;
        if (!key && n > 0) {
            // The delta is taken against the previous frame's own bytes, not its delta. It covers
            // only the shorter of the two lengths, so bytes past that length stay as they are; for
            // example, 2 - 5 wraps to 253.
            for (std::size_t i = 0; i < bytes.size() && i < frames[n - 1].size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(frames[n][i] - frames[n - 1][i]);
        }
        const std::vector<std::uint8_t> code = Encode(bytes);
        std::uint32_t first = 0;
        // When one index is marked more than once, the last matching entry wins.
        for (const auto& mark : markedFrames)
            if (mark.first == n) first = mark.second;
        std::vector<std::uint8_t> record;
        Put32(&record, first);
        Put32(&record, static_cast<std::uint32_t>(code.size()));
        record.insert(record.end(), code.begin(), code.end());
        records.push_back(record);
    }
    // Offsets are absolute: 40 header bytes plus 1024 palette bytes make 1064, so two frames give
    // a first offset of 1072.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size() + 4 * records.size());
    for (const std::vector<std::uint8_t>& record : records) {
        Put32(&out, offset);
        offset += static_cast<std::uint32_t>(record.size());
    }
    for (const std::vector<std::uint8_t>& record : records) out.insert(out.end(), record.begin(), record.end());
    return out;
}

std::string VsprWriter::BuildString() const
{
    const std::vector<std::uint8_t> bytes = Build();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace vlxtools
