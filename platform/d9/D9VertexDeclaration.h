#pragma once
#include <vector>
#include "D9Unknown.h"

namespace d9 {

class VertexDeclaration : public Unknown {
public:
    // The elements without the end marker.
    virtual const std::vector<VertexElement>& Elements() const = 0;
};

} // namespace d9
