#include "VLResources.h"

namespace vlx {

// Answers only the IVLResourceManager query and returns 2 for any other id; Init and Release do
// nothing at any stage.
int VLResources::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLResourceManager>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLResources::Init(int) { return 0; }

int VLResources::Release(int) { return 0; }

} // namespace vlx
