#include "VLSoundManager.h"

namespace vlx {

// Answers only the IVLSoundManager query and returns 2 for any other id; Init and Release do
// nothing at any stage.
int VLSoundManager::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLSoundManager>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLSoundManager::Init(int) { return 0; }

int VLSoundManager::Release(int) { return 0; }

} // namespace vlx
