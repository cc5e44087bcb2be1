/*
 * Answers IVLImageUtils with itself; its module stages do nothing and always return 0.
 */
#include "VLImageUtils.h"

namespace vlx {

int VLImageUtils::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLImageUtils>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLImageUtils::Init(int) { return 0; }

int VLImageUtils::Release(int) { return 0; }

} // namespace vlx
