#pragma once
// The core's answer to IVLQuitState: the quit request as the modules see it.
#include "vlx/IVLQuitState.h"

namespace vlx {

class VLQuitState : public IVLQuitState {
public:
    int QueryInterface(const u64* id, void** out) override;
    bool IsQuitPending() override;
    const std::atomic<bool>* GetQuitFlag() override;
};

} // namespace vlx
