#pragma once
// The engine's ini reader: the whole file in memory, sections indexed once,
// keys searched on demand. Its matching rules are its own (blanks inside keys
// ignored, a line that begins with the key taken as the key's line, a value
// ended by ';' or the line's end), not those of the system's profile functions.
#include <string>
#include <vector>
#include "vlx/IVLIniFile.h"

namespace vlx {

class VLIniFile : public IVLIniFile {
public:
    VLIniFile() = default;

    // Reads path through the core's IVLFile; a file that cannot be read
    // leaves the reader empty.
    void Load(const std::string& path);

    // IVLUnknown: the reader answers no interface.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnknownRef
    int AddRef() override;
    int Release() override;

    // IVLIniFile
    int GetInt(const std::string& section, const std::string& key) override;
    void GetString(std::string* out, const std::string& section, const std::string& key) override;
    float GetFloat(const std::string& section, const std::string& key) override;
    bool HasKey(const std::string& section, const std::string& key) override;

private:
    struct Section {
        std::string name; // A-Z lowered
        size_t bodyStart; // first byte of the body; npos when the file ends first
    };

    ~VLIniFile() override = default;

    void IndexSections();
    const Section* FindSection(const std::string& name) const;
    // Position right after the key's last character, or npos.
    size_t FindKey(const Section& section, const std::string& key) const;
    // The value text, or false when the section or the key is missing.
    bool FindValue(const std::string& section, const std::string& key, std::string* out) const;

    u32 refCount_ = 1;
    std::vector<Section> sections_;
    std::string data_;
};

} // namespace vlx
