#pragma once
// What the vlx serialiser asks of the unit table. The unit factory installs
// its link with VLSerialize::SetUnitFileLink; without one, every unit counts
// as belonging to the main file and saving into another directory leaves the
// units' paths as they are.
#include <string>

namespace vlx {

class VLUnitFileLink {
public:
    // The vlx file index of the unit, -1 when the index names no unit.
    virtual int GetUnitVlxIndex(int unitIndex) = 0;
    virtual std::string GetUnitName(int unitIndex) = 0;
    virtual std::string GetUnitClassName(int unitIndex) = 0;
    // The file is being saved into another directory: its units' relative
    // paths are made relative to the new one.
    virtual void RebaseUnitPaths(const std::string& oldDirectory, int fileIndex) = 0;

protected:
    ~VLUnitFileLink() = default;
};

} // namespace vlx
