/*
 * Builds the manipulator for an attribute from its type code through a table in which each type
 * has two construction functions: one makes it on the heap and one builds it in room the caller
 * gives. Make and MakeAt both check the entry and its type before using the table. PackedSizeOf
 * builds a throwaway manipulator for a bare entry so that a reader can be stepped over a packed
 * value.
 */
#include "VLAttributeManipulator.h"
#include <new>
#include "VLAttributeManipulator_array_string.h"
#include "VLAttributeManipulator_array_unit.h"
#include "VLAttributeManipulator_array_vlpos2d.h"
#include "VLAttributeManipulator_boolean.h"
#include "VLAttributeManipulator_color.h"
#include "VLAttributeManipulator_data.h"
#include "VLAttributeManipulator_enum.h"
#include "VLAttributeManipulator_f32.h"
#include "VLAttributeManipulator_f32_rotation.h"
#include "VLAttributeManipulator_flags.h"
#include "VLAttributeManipulator_path.h"
#include "VLAttributeManipulator_paths.h"
#include "VLAttributeManipulator_s32.h"
#include "VLAttributeManipulator_string.h"
#include "VLAttributeManipulator_u32.h"
#include "VLAttributeManipulator_unit.h"

namespace vlx {

namespace {

// The object is made with new; Make hands it on inside a unique_ptr, which then owns it.
template <class M>
VLAttributeManipulator* MakeManipulator(s32 unitIndex, SAttributeEntry* entry)
{
    return new M(unitIndex, entry);
}

template <class M>
VLAttributeManipulator* PlaceManipulator(void* storage, s32 unitIndex, SAttributeEntry* entry)
{
    // Checked at compile time for each type in the table, so no type can be placed past the
    // kLocalSize (32) bytes a caller sets aside; alignment stays the caller's duty.
    static_assert(sizeof(M) <= VLAttributeManipulator::kLocalSize, "a manipulator outgrows its local room");
    // The object lives in the caller's storage: it has to be ended by calling its destructor,
    // never by delete.
    return new (storage) M(unitIndex, entry);
}

typedef VLAttributeManipulator* (*ManipulatorPlacer)(void* storage, s32 unitIndex, SAttributeEntry* entry);

// How each attribute type's manipulator is made on the heap and placed in given room.
struct ManipulatorRow {
    ManipulatorFactory make;
    ManipulatorPlacer place;
};

template <class M>
constexpr ManipulatorRow Row()
{
    return {&MakeManipulator<M>, &PlaceManipulator<M>};
}

// A row's position is the type code it answers for, because FactoryFor and MakeAt index the table
// by entry->type; a type has to be placed at its own code's index.
const ManipulatorRow kRows[ATTRIBUTE_TYPE_COUNT] = {
    Row<VLAttributeManipulator_u32>(),
    Row<VLAttributeManipulator_f32>(),
    Row<VLAttributeManipulator_s32>(),
    Row<VLAttributeManipulator_path>(),
    Row<VLAttributeManipulator_string>(),
    Row<VLAttributeManipulator_flags>(),
    Row<VLAttributeManipulator_array_unit>(),
    Row<VLAttributeManipulator_boolean>(),
    Row<VLAttributeManipulator_color>(),
    Row<VLAttributeManipulator_unit>(),
    Row<VLAttributeManipulator_paths>(),
    Row<VLAttributeManipulator_enum>(),
    Row<VLAttributeManipulator_array_vlpos2d>(),
    Row<VLAttributeManipulator_data>(),
    Row<VLAttributeManipulator_f32_rotation>(),
    Row<VLAttributeManipulator_array_string>(),
};

} // namespace

ManipulatorFactory VLAttributeManipulator::FactoryFor(s32 type)
{
    // Bounds are checked before indexing, so -1 or ATTRIBUTE_TYPE_COUNT gives null rather than a
    // read past the table.
    return type >= 0 && type < ATTRIBUTE_TYPE_COUNT ? kRows[type].make : nullptr;
}

std::unique_ptr<VLAttributeManipulator> VLAttributeManipulator::Make(s32 unitIndex, SAttributeEntry* entry)
{
    ManipulatorFactory factory = entry ? FactoryFor(entry->type) : nullptr;
    // Null for a null entry or an unknown type; the manipulator comes back without Init having
    // been called.
    return std::unique_ptr<VLAttributeManipulator>(factory ? factory(unitIndex, entry) : nullptr);
}

VLAttributeManipulator* VLAttributeManipulator::MakeAt(void* storage, s32 unitIndex, SAttributeEntry* entry)
{
    if (!entry || entry->type < 0 || entry->type >= ATTRIBUTE_TYPE_COUNT) return nullptr;
    return kRows[entry->type].place(storage, unitIndex, entry);
}

bool VLAttributeManipulator::PackedSizeOf(s32 type, u32 count, const VLByteReader& in, u32* size)
{
    SAttributeEntry entry;
    // Only type and count are set on the local entry, which is enough for the manipulator to size
    // a value.
    entry.type = static_cast<AttributeType>(type);
    entry.count = count;
    // Unit -1, since no unit owns the value being measured.
    std::unique_ptr<VLAttributeManipulator> m = Make(-1, &entry);
    if (!m) return false;
    // Fixed sizes come from the element count: guard the product.
    if (count > 0x10000000u) return false;
    // With the guard, 4-byte elements give at most 0x10000000 × 4 = 0x40000000 bytes, well inside
    // u32.
    return m->GetPackedSizeAt(in, size);
}

} // namespace vlx
