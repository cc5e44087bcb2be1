#pragma once
// The unit factory: unit classes and attributes, the unit table, the per-frame
// update of the units and the units part of vlx files.
#include "vlx/IVLModule.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLUnitFactory : public IVLModule, public IVLUnitFactory, public Singleton<VLUnitFactory> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;

    int FindClassByName(const std::string& name) override;
    IVLUnit* CreateHiddenUnit(int classIndex) override;

    // The units part of the file being read; additional is true for a file
    // loaded into the running project.
    int LoadUnits(bool additional, int fileIndex);
    int SaveUnits(int fileIndex);
    int CloseUnitsOfFile(int fileIndex);
};

} // namespace vlx
