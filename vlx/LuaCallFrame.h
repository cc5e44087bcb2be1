#pragma once

namespace vlx {

class IVLUnit;

// One running script call: its unit (null for a call on a class) and class.
struct LuaCallFrame {
    IVLUnit* unit;
    int classIndex;
};

} // namespace vlx
