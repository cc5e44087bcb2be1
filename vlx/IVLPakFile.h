#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The pack-file module's own face.
class IVLPakFile : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLPakFile;

    virtual int SetScrambleKey(const char key[7]) = 0;

protected:
    ~IVLPakFile() = default;
};

} // namespace vlx
