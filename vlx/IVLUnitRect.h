#pragma once
#include "IVLUnit2D.h"
#include "VLIds.h"

namespace vlx {

// A 2D unit that fills a rectangle with one colour.
class IVLUnitRect : public virtual IVLUnit2D {
public:
    static constexpr u64 IID = VLID_IVLUnitRect;

    // 0xAARRGGBB
    virtual int SetColor(u32 colour) = 0;

protected:
    ~IVLUnitRect() = default;
};

} // namespace vlx
