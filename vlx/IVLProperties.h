#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLPropertyDesc.h"

namespace vlx {

struct VLPropertyRef {
    void* value = nullptr;
    int type = 0;
};

// Project properties: registered by their owners at every Init stage 2.
class IVLProperties : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLProperties;

    virtual int RegisterProperty(const VLPropertyDesc* desc) = 0;
    virtual int GetProperty(const u64* id, VLPropertyRef* out) = 0;

protected:
    ~IVLProperties() = default;
};

} // namespace vlx
