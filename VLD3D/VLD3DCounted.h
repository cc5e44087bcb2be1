#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

// A device object handed to callers as Face: it answers no further interface
// and deletes itself at the last Release. Face's destructor is virtual.
template <class Face>
class VLD3DCounted : public Face {
public:
    int QueryInterface(const u64*, void** out) override
    {
        if (out) *out = nullptr;
        return VL_NOINTERFACE;
    }
    int AddRef() override { return ++refs_; }
    int Release() override
    {
        const int left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ~VLD3DCounted() override = default;

private:
    int refs_ = 1;
};

} // namespace vlx
