#pragma once
#include <string>
#include "VLAttributeType.h"
#include "VLTypes.h"

struct lua_State;

namespace vlx {

class IVLUnknown;

// Change callbacks receive the change target: the unit for values in the unit
// object, the module object for values in it.
typedef void (*AttributeCallback)(IVLUnknown* target);
// Applies a new value itself; mode is 0 for a change, 1 or 2 during the replay
// when the unit becomes active or inactive.
typedef void (*AttributeValueCallback)(IVLUnknown* target, void* value, int mode);
// A computed attribute: its value as text.
typedef int (*AttributeGetter)(IVLUnknown* target, std::string* out);

// Bits of SAttributeInfos::updateMask.
enum AttributeUpdateBits : s32 {
    ATTRIBUTE_UPDATE_CLASS = 0x1,
    ATTRIBUTE_UPDATE_TYPE = 0x2,
    ATTRIBUTE_UPDATE_NAME = 0x4,
    ATTRIBUTE_UPDATE_OFFSET = 0x8,
    ATTRIBUTE_UPDATE_ONCHANGED = 0x10,
    ATTRIBUTE_UPDATE_BEFORESAVE = 0x20,
    ATTRIBUTE_UPDATE_COUNT = 0x40,
    ATTRIBUTE_UPDATE_LISTED = 0x100,
    ATTRIBUTE_UPDATE_GROUP = 0x200,
    ATTRIBUTE_UPDATE_KIND = 0x400,
    ATTRIBUTE_UPDATE_UID = 0x1000,
};

// What a class declaration hands to IVLUnitFactory::RegisterAttribute.
struct SAttributeInfos {
    s32 updateMask = -1;
    s32 classIndex = -1;
    AttributeType type = ATTRIBUTE_U32;
    std::string name;     // sub-names after "~", a file filter after "@"
    s32 offset = 0;       // kind 0: in the unit object, kind 1: in the module object
    AttributeCallback beforeSave = nullptr;
    AttributeCallback onChanged = nullptr;
    AttributeValueCallback onChangedValue = nullptr;
    u32 count = 1;
    s32 kind = ATTRIBUTE_IN_UNIT;
    u8 listed = 1;
    u8 scriptVisible = 1;
    u8 saved = 1;
    u8 activationGroup = 0;
    u8 skipUnchanged = 0;
    u8 hierarchyLink = 0;
    u8 reserved = 0;
    u8 readOnly = 0;
    u8 notCopied = 0;
    u8 readWhenUnsaved = 0;
    u64 uid = 0;
    const char* classFilter = nullptr;
    lua_State* luaState = nullptr;
    AttributeGetter getter = nullptr;
};

} // namespace vlx
