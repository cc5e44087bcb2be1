#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// A re-entrant lock: the owning thread may enter again and must leave as often.
class IVLCriticalSection : public IVLUnknownRef {
public:
    virtual int Enter() = 0;
    virtual int Leave() = 0;
    virtual ~IVLCriticalSection() = default;
};

} // namespace vlx
