/*
 * Answers IVLInput with itself; Init and Release do nothing and return 0 at every stage.
 */
#include "VLInput.h"

namespace vlx {

int VLInput::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLInput>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLInput::Init(int) { return 0; }

int VLInput::Release(int) { return 0; }

} // namespace vlx
