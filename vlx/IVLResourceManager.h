#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The resource manager: shared, counted resources by path.
class IVLResourceManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLResourceManager;

protected:
    ~IVLResourceManager() = default;
};

} // namespace vlx
