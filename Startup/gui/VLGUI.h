#pragma once
// The GUI manager: text, fonts and buttons.
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLGUI : public IVLModule, public Singleton<VLGUI> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
};

} // namespace vlx
