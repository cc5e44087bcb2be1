#include "VLGraphic.h"

namespace vlx {

int VLGraphic::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLGraphic>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLGraphic::Init(int) { return 0; }

int VLGraphic::Release(int) { return 0; }

} // namespace vlx
