#pragma once
// Root of every object of the stand-in: an intrusive reference count.
#include "D9Types.h"

namespace d9 {

class Unknown {
public:
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;

protected:
    virtual ~Unknown() = default;
};

} // namespace d9
