#pragma once
#include <string>
#include "VLTypes.h"

namespace vlx {

class VLUnit;
class IVLExternal;

typedef VLUnit* (*CreateUnitFunction)();
typedef IVLExternal* (*CreateExternalFunction)();

// What a class declaration hands to IVLUnitFactory::RegisterClass.
struct SUnitClassInfos {
    std::string name;
    CreateUnitFunction createUnit = nullptr;         // null: the parent's is used
    CreateExternalFunction createExternal = nullptr; // the module object of each unit; not inherited
    s32 parentIndex = -1;
    u64 uid = 0;
    std::string description;
    std::string script;
    u8 shareLua = 0;
    u8 uidNotSaved = 0;
};

} // namespace vlx
