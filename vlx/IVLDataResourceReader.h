#pragma once
#include "IVLResourceReader.h"
#include "VLIds.h"

namespace vlx {

// A reader that hands a file over as raw bytes (fonts).
class IVLDataResourceReader : public IVLResourceReader {
public:
    static constexpr u64 IID = VLID_IVLDataResourceReader;

    virtual u32 GetSize(VLReaderHandle handle) = 0;
};

} // namespace vlx
