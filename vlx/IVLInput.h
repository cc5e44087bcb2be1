#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The input manager: input events and their listeners.
class IVLInput : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLInput;

protected:
    ~IVLInput() = default;
};

} // namespace vlx
