#pragma once
#include <string>
#include "IVLUnknownRef.h"

namespace vlx {

// A whole ini text file held in memory, answering lookups by section and key.
// Sections and keys match without regard to ASCII case; blanks inside keys
// are ignored. Missing sections or keys give 0 or the empty text.
class IVLIniFile : public IVLUnknownRef {
public:
    virtual int GetInt(const std::string& section, const std::string& key) = 0;
    virtual void GetString(std::string* out, const std::string& section, const std::string& key) = 0;
    virtual float GetFloat(const std::string& section, const std::string& key) = 0;
    virtual bool HasKey(const std::string& section, const std::string& key) = 0;

protected:
    // Readers free themselves at their last Release.
    virtual ~IVLIniFile() = default;
};

} // namespace vlx
