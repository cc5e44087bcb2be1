#pragma once
// Binary project files built field by field, apart from the code under test:
// units of the class "Unit" with their names and children, behind any class
// table. The units part alone is what LoadUnits reads; a whole project also
// carries the properties and module-list chunks an added file steps over.
#include <string>
#include <vector>
#include "tests/support/VlxFileFixture.h"
#include "vlx/SAttributeInfos.h"

namespace vlxtest {

using vlx::s32;
using vlx::u32;
using vlx::u64;

constexpr u64 kUnitClassUid = 0x003D29C14B38FBC8;
constexpr u64 kNameUid = 0x00200979E573C234;
constexpr u64 kChildrenUid = 0x0012DAFBE3D7BAC8;

inline std::string Text(const std::string& s) { return Le32(static_cast<u32>(s.size())) + s; }

inline std::string PackedText(const std::string& s)
{
    return Text(s) + std::string((4 - s.size() % 4) % 4, '\0');
}

// UID 0: each reference is found by its index; without an index, by its UID.
inline std::string PackedRefs(const std::vector<u32>& indexes, const std::vector<u64>& uids = {})
{
    std::string out = Le32(static_cast<u32>(indexes.size() + uids.size()));
    for (u32 i : indexes) out += Le64(0) + Le32(i) + Le32(0);
    for (u64 uid : uids) out += Le64(uid) + Le32(0xFFFFFFFFu) + Le32(0);
    return out;
}

struct AttributeSpec {
    u64 uid;
    u32 type;
};

inline std::string ClassRecord(u64 uid, s32 parent, const std::string& name, const std::vector<AttributeSpec>& own,
                               u32 inherited)
{
    std::string out = Le64(uid) + Le32(inherited + static_cast<u32>(own.size())) + Le32(static_cast<u32>(parent)) +
                      Text(name) + Text("") + std::string(1, '\1');
    for (const AttributeSpec& a : own) out += Le64(a.uid) + Le32(a.type) + Le32(1);
    return out;
}

inline std::string BaseClass()
{
    return ClassRecord(kUnitClassUid, -1, "Unit",
                       {{kNameUid, vlx::ATTRIBUTE_STRING}, {kChildrenUid, vlx::ATTRIBUTE_ARRAY_UNIT}}, 0);
}

struct UnitSpec {
    std::string name;
    std::vector<u32> children;
    // The unit's class: its place in the file's class table.
    u32 fileClass = 0;
    // Children named by their UID alone, after those above.
    std::vector<u64> childUids = {};
};

// A binary project of units, each with its name and children (the attributes of "Unit").
inline std::string Project(const std::string& classes, u32 classCount, const std::vector<UnitSpec>& units)
{
    std::string table = Le32(static_cast<u32>(units.size())) + Le32(0) + Le32(classCount) + Le32(0) + classes;
    std::string records;
    for (std::size_t i = 0; i < units.size(); ++i) {
        table += Le32(units[i].fileClass);
        const std::string values = PackedText(units[i].name) + PackedRefs(units[i].children, units[i].childUids);
        records += Chunk(2, 0x20001, Le32(static_cast<u32>(values.size())) + values + Le32(0) + Le32(0));
    }
    return LongHeader() + Chunk(1, 0x20002, table) + records;
}

inline std::string UnitProject(const std::vector<UnitSpec>& units) { return Project(BaseClass(), 1, units); }

// The same units behind the two chunks that precede them in a saved project.
inline std::string WholeProject(const std::vector<UnitSpec>& units)
{
    const std::string project = UnitProject(units);
    const std::string header = LongHeader();
    return header + Chunk(0, 0x10001, Le32(0) + Le32(0)) + Chunk(3, 0x10000, Le32(0) + Le32(0)) +
           project.substr(header.size());
}

} // namespace vlxtest
