#pragma once
// The input manager: polls the input device and dispatches events to listeners.
#include "vlx/IVLModule.h"
#include "vlx/IVLInput.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLInput : public IVLModule, public IVLInput, public Singleton<VLInput> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
};

} // namespace vlx
