#pragma once
#include <string>

namespace vlx {

// One file found below the resources directory, both texts lower-cased.
struct VLResourceFileRecord {
    std::string name;
    std::string path;
};

} // namespace vlx
