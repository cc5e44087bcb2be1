#pragma once
// The sound manager: the global volume and its listeners.
#include "vlx/IVLModule.h"
#include "vlx/IVLSoundManager.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLSoundManager : public IVLModule, public IVLSoundManager, public Singleton<VLSoundManager> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
};

} // namespace vlx
