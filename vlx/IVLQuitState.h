#pragma once
#include <atomic>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// Whether the program is quitting (a termination signal, or the window's
// close seen while the main thread was held), answered by the core. Long
// loads look at it between their steps and stop early.
class IVLQuitState : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLQuitState;

    virtual bool IsQuitPending() = 0;
    // The flag itself, for loops on other threads or inside libraries that
    // poll a flag; it lives as long as the program.
    virtual const std::atomic<bool>* GetQuitFlag() = 0;

protected:
    ~IVLQuitState() = default;
};

} // namespace vlx
