#pragma once
#include "IVLUnit2D.h"
#include "VLIds.h"

namespace vlx {

// A polygonal region of the 2D screen, picked by its outline. No operations of its own.
class IVLUnitArea : public virtual IVLUnit2D {
public:
    static constexpr u64 IID = VLID_IVLUnitArea;

protected:
    ~IVLUnitArea() = default;
};

} // namespace vlx
