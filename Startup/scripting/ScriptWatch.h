#pragma once
#include <string>

namespace vlx {

// One variable of the selected frame, as text.
struct ScriptWatch {
    std::string name;
    std::string value;
    std::string type;
};

} // namespace vlx
