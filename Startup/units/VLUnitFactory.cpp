#include "VLUnitFactory.h"

namespace vlx {

int VLUnitFactory::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLUnitFactory>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLUnitFactory::Init(int) { return 0; }

int VLUnitFactory::Release(int) { return 0; }

int VLUnitFactory::FindClassByName(const std::string&) { return -1; }

IVLUnit* VLUnitFactory::CreateHiddenUnit(int) { return nullptr; }

int VLUnitFactory::LoadUnits(bool, int) { return 0; }

int VLUnitFactory::SaveUnits(int) { return 0; }

int VLUnitFactory::CloseUnitsOfFile(int) { return 0; }

} // namespace vlx
