#include "VLQuitState.h"
#include "VLQuitRequest.h"

namespace vlx {

// Forwards the quit queries of IVLQuitState to the static VLQuitRequest flag, so every module sees
// the same pending state.
int VLQuitState::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLQuitState>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

bool VLQuitState::IsQuitPending() { return VLQuitRequest::IsPending(); }

const std::atomic<bool>* VLQuitState::GetQuitFlag() { return VLQuitRequest::PendingFlag(); }

} // namespace vlx
