#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The scene manager's collision face.
class IVLSceneCollisionManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSceneCollisionManager;

protected:
    ~IVLSceneCollisionManager() = default;
};

} // namespace vlx
