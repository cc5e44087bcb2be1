#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// Image readers and utilities.
class IVLImageUtils : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLImageUtils;

protected:
    ~IVLImageUtils() = default;
};

} // namespace vlx
