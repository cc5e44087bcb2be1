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
    // The owner of a property goes before the project is unloaded (a module
    // closed after a failed stage): the property keeps its present value for
    // the next save but no longer reaches the owner's variable or updater.
    // VL_FAILED when no property has the id.
    virtual int ForgetOwner(const u64* id) = 0;

protected:
    ~IVLProperties() = default;
};

} // namespace vlx
