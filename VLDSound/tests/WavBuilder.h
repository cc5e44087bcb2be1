#pragma once
// Builds RIFF "WAVE" files field by field, including the broken ones a reader
// must refuse or bound: short "fmt " chunks, missing "data", odd chunks with
// their pad byte, sizes that claim more than the file holds.
#include <cstdint>
#include <string>

namespace soundtest {

struct WavFields {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t fmtSize = 16;          // 18 + extra for a non-PCM tag
    std::string extra;              // bytes behind the extra size of a non-PCM tag
    std::string before;             // whole chunks between "fmt " and "data"
    bool hasData = true;
    std::string data;
    int64_t dataSizeOverride = -1;  // the size field of "data" when it lies
    int64_t riffSizeOverride = -1;
    size_t truncateTo = SIZE_MAX;   // cut the file after this many bytes
};

inline void PutU16(std::string* out, uint16_t v)
{
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

inline void PutU32(std::string* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A chunk with its pad byte when its size is odd.
inline std::string Chunk(const char* id, const std::string& body)
{
    std::string out(id, 4);
    PutU32(&out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() & 1) out.push_back('\0');
    return out;
}

inline std::string BuildWav(const WavFields& fields)
{
    std::string fmt;
    PutU16(&fmt, fields.tag);
    PutU16(&fmt, fields.channels);
    PutU32(&fmt, fields.rate);
    PutU32(&fmt, fields.rate * fields.channels * fields.bits / 8);
    PutU16(&fmt, static_cast<uint16_t>(fields.channels * fields.bits / 8));
    PutU16(&fmt, fields.bits);
    if (fields.fmtSize > 16) {
        PutU16(&fmt, static_cast<uint16_t>(fields.extra.size()));
        fmt += fields.extra;
    }
    fmt.resize(fields.fmtSize, '\0');
    std::string body = "WAVE" + Chunk("fmt ", fmt) + fields.before;
    if (fields.hasData) {
        std::string data = Chunk("data", fields.data);
        if (fields.dataSizeOverride >= 0) {
            const auto size = static_cast<uint32_t>(fields.dataSizeOverride);
            for (int i = 0; i < 4; ++i) data[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
        body += data;
    }
    std::string out = "RIFF";
    PutU32(&out, fields.riffSizeOverride >= 0 ? static_cast<uint32_t>(fields.riffSizeOverride)
                                            : static_cast<uint32_t>(body.size()));
    out += body;
    if (out.size() > fields.truncateTo) out.resize(fields.truncateTo);
    return out;
}

} // namespace soundtest
