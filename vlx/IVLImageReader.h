#pragma once
#include "IVLResourceReader.h"
#include "VLIds.h"
#include "VLImageInfo.h"

namespace vlx {

// A reader of image files into the 32-bit layout of VLImageInfo.
class IVLImageReader : public IVLResourceReader {
public:
    static constexpr u64 IID = VLID_IVLImageReader;

    virtual int GetImageInfo(VLReaderHandle handle, VLImageInfo* out) = 0;
};

} // namespace vlx
