#pragma once
// Writes pack files (.vlk): a 16-byte header, the directory records and the
// entries' data, in the order the entries were added. Written from the
// format's tables on its own, so that the module's reader is checked against
// an independent writer.
#include <cstdint>
#include <string>
#include <vector>

namespace vlxtools {

class PakWriter {
public:
    // Scrambles every entry's data with the seven bytes of `key`.
    void SetScrambled(const char key[7]);
    // `padding`: bytes of zeros after the path's terminator beyond the
    // rounding of each record to a multiple of four.
    void Add(const std::string& path, const std::string& data, std::uint32_t padding = 0);

    // Bytes of the whole pack; a pack file must stay below 4 GiB.
    std::uint64_t Size() const;
    std::string Build() const;
    // False when the file cannot be written whole.
    bool WriteTo(const std::string& nativePath) const;

private:
    struct Entry {
        std::string path;
        std::string data;
        std::uint32_t padding;
    };

    bool scrambled_ = false;
    char key_[7] = {};
    std::vector<Entry> entries_;
};

} // namespace vlxtools
