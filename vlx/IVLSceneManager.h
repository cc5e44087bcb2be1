#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLCustomDrawObject;

// The scene manager: render lists, cameras, custom draw objects.
class IVLSceneManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSceneManager;

    virtual int AddCustomDrawObject(IVLCustomDrawObject* object, bool afterUnits) = 0;
    virtual int RemoveCustomDrawObject(IVLCustomDrawObject* object) = 0;

protected:
    ~IVLSceneManager() = default;
};

} // namespace vlx
