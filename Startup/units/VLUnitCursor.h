#pragma once
// The enumeration cursor a script holds between GetFirstUnit and GetNextUnit.
// Its position in the unit table stays valid while units come and go; when
// the factory goes first, the cursor is told and reaches its end.
#include <memory>
#include "VLUnitTablePosition.h"
#include "VLUnitScriptBinding.h"

namespace vlx {

class VLUnit;
class VLUnitFactory;

class VLUnitCursor : public VLUnitScriptBinding::LuaObject {
public:
    VLUnitCursor(VLUnitFactory* factory, int classFilter, int flags);
    ~VLUnitCursor() override;

    // The next unit that is not hidden and matches; null at the end.
    VLUnit* NextUnit();
    void Detach();

private:
    VLUnitFactory* factory_;
    std::unique_ptr<VLUnitTablePosition> position_;
    int classFilter_;
    int flags_;
};

} // namespace vlx
