#pragma once
// Writes pack files: a header, the directory records (path, terminator and
// padding to a multiple of four bytes), then every entry's data in order,
// scrambled with a key when asked. Entries come from memory or from files,
// which are read only while the pack is written, a piece at a time.
#include <cstdint>
#include <ostream>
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
    // An entry whose data is the file `nativeSource`, expected to hold `size` bytes.
    void AddFile(const std::string& path, const std::string& nativeSource, std::uint64_t size);

    // Bytes of the whole pack; a pack file must stay below 4 GiB.
    std::uint64_t Size() const;
    std::string Build() const;
    // Writes the whole pack to `out`. False, with the reason, when a source
    // file does not read whole at the size it was added with, or `out` fails.
    bool Write(std::ostream& out, std::string* why) const;
    // Writes the pack beside `nativePath` and then puts it in that name's
    // place, so that a failed write leaves an existing file as it was. False,
    // with the reason, when it cannot be written whole.
    bool WriteTo(const std::string& nativePath, std::string* why = nullptr) const;

private:
    struct Entry {
        std::string path;
        std::string data;
        std::string source; // a file to read the data from, when not empty
        std::uint64_t size;
        std::uint32_t padding;
    };

    bool WriteData(std::ostream& out, const Entry& entry, std::string* why) const;

    bool scrambled_ = false;
    char key_[7] = {};
    std::vector<Entry> entries_;
};

} // namespace vlxtools
