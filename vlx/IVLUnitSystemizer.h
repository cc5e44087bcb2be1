#pragma once
#include <vector>
#include "VLTypes.h"

namespace vlx {

// A unit sorter: reorders the five render lists of a frame in place, keeping
// their pass markers.
class IVLUnitSystemizer {
public:
    virtual int Systemize(std::vector<u32>* lists) = 0;
    virtual ~IVLUnitSystemizer() = default;
};

} // namespace vlx
