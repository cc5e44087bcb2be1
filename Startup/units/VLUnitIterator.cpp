/*
 * Reference-counted walk over a unit table: Release deletes at zero.
 */
#include "VLUnitIterator.h"

namespace vlx {

int VLUnitIterator::Release()
{
    if (--refCount_ > 0) return refCount_;
    delete this;
    return 0;
}

int VLUnitIterator::Next()
{
    position_.Next();
    return 0;
}

} // namespace vlx
