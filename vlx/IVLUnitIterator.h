#pragma once
#include "VLTypes.h"

namespace vlx {

// A walk over the unit table or the root table that survives units closing.
class IVLUnitIterator {
public:
    virtual int AddRef() = 0;
    // At 0 the iterator is deleted.
    virtual int Release() = 0;
    // The unit index (unit table) or root slot (root table); -1 at the end.
    virtual int GetIndex() = 0;
    virtual int Next() = 0;
    virtual bool IsEnd() = 0;

protected:
    virtual ~IVLUnitIterator() = default;
};

} // namespace vlx
