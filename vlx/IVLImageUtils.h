#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLImageBuffer.h"

namespace vlx {

// Image utilities.
class IVLImageUtils : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLImageUtils;

    // Fills the destination's width x height pixels from the source: a box
    // average when the image shrinks in both directions, else the nearest pixel.
    virtual int Resample(const VLImageBuffer* source, VLImageBuffer* destination) = 0;

protected:
    ~IVLImageUtils() = default;
};

} // namespace vlx
