#pragma once
#include "IVLUnknownRef.h"
#include "VLIds.h"

namespace vlx {

// A unit, as the rest of the system sees it.
class IVLUnit : public IVLUnknownRef {
public:
    static constexpr u64 IID = VLID_IVLUnit;

protected:
    ~IVLUnit() = default;
};

} // namespace vlx
