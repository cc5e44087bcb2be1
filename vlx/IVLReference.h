#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// Base of counted references handed across boundaries (resources, unit references).
class IVLReference : public IVLUnknownRef {
protected:
    ~IVLReference() = default;
};

} // namespace vlx
