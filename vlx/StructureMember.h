#pragma once
#include <string>
#include "VLTypes.h"

struct lua_State;

namespace vlx {

enum StructureMemberType : int {
    STRUCT_MEMBER_INT = 0,
    STRUCT_MEMBER_FLOAT = 1,
    STRUCT_MEMBER_TEXT = 2,
    STRUCT_MEMBER_INT2 = 3,
    STRUCT_MEMBER_BOOL = 4,
};

struct StructureMember;

// Called with the structure's own copy of the member, its index, the
// structure's data bytes (null when it has none) and their size.
typedef void (*StructureMemberHook)(lua_State* L, StructureMember* member, int memberIndex, void* data, int size);

// One member of a structure handed to scripts (a vector, a colour, a time).
struct StructureMember {
    const char* name;
    int type; // StructureMemberType
    union {
        s32 integer;   // int and bool members (a bool is 0 or 1)
        float number;
        std::string* text;
    };
    StructureMemberHook getter; // before a read, or null
    StructureMemberHook setter; // after a write, or null
};

} // namespace vlx
