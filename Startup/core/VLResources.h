#pragma once
// The resource manager: resources shared by path, counted and aged.
#include "vlx/IVLModule.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLResources : public IVLModule, public IVLResourceManager, public Singleton<VLResources> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
};

} // namespace vlx
