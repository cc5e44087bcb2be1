#pragma once
#include <string>
#include "IVLResourceReader.h"

namespace vlx {

// A reader chosen by the whole path rather than by its extension (files inside
// a sprite pack). The resource manager asks path readers before the others.
class IVLPathReader : public IVLResourceReader {
public:
    virtual bool AcceptsPath(const std::string& path) = 0;
};

} // namespace vlx
