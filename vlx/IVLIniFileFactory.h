#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLIniFile;

// Hands out ini readers.
class IVLIniFileFactory : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLIniFileFactory;

    // Always a reader with one reference, empty when the file cannot be read;
    // the caller releases it.
    virtual IVLIniFile* OpenIniFile(const std::string& path) = 0;

protected:
    ~IVLIniFileFactory() = default;
};

} // namespace vlx
