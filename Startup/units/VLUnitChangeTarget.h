#pragma once
// The unit whose change callback is running. VLUnit::Of answers it at once
// when asked for it by its own face, the first question of every callback.
namespace vlx {

class VLUnit;

class VLUnitChangeTarget {
public:
    static VLUnit* Current() { return s_unit; }
    // Returns the unit set before, to be set back once the callback returned.
    static VLUnit* Set(VLUnit* unit)
    {
        VLUnit* previous = s_unit;
        s_unit = unit;
        return previous;
    }

private:
    static inline VLUnit* s_unit = nullptr;
};

} // namespace vlx
