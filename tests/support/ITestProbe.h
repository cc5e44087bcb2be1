#pragma once
// An interface only the test modules answer, so tests can see which module
// stands where in the query order.
#include "vlx/IVLUnknown.h"

namespace vlxtest {

class ITestProbe : public virtual vlx::IVLUnknown {
public:
    static constexpr vlx::u64 IID = 0x7E57000000000001ull;
    virtual const char* Name() = 0;
    // Asks the core for the probe below this module's order.
    virtual ITestProbe* Below() = 0;

protected:
    ~ITestProbe() = default;
};

} // namespace vlxtest
