/*
 * Converts an attribute holding one array of unit references to and from text and its packed form.
 * References are created through the unit factory singleton, using the array's owner index and
 * attribute uid, which CreateValue binds. A packed record is 16 bytes, written by the unit
 * manipulator's PackRef. References rejected by IsSaved are left out, so GetPackedSize and Pack
 * must apply the same test for the count to match the records. Unpack always rebuilds the array.
 */
#include "VLAttributeManipulator_array_unit.h"
#include "VLAttributeManipulator_unit.h"
#include "VLAttributeText.h"
#include "VLUnit.h"
#include "VLUnitFactory.h"

namespace vlx {

void VLAttributeManipulator_array_unit::Init()
{
    // The value is one container, so the entry's size is its count rather than a byte size.
    entry_->valueSize = Count();
    Install(VLValueEncoding::UnitRefArray());
}

// Each target index is shown as unsigned, so a reference to -1 appears as 4294967295.
void VLAttributeManipulator_array_unit::ElementToText(std::string* out, const u8** cursor, int)
{
    const VLUnitRefArray& array = *reinterpret_cast<const VLUnitRefArray*>(*cursor);
    out->clear();
    for (int i = 0; i < array.Count(); ++i) {
        if (i) *out += '|';
        *out += std::to_string(static_cast<u32>(array.At(i)->GetTargetIndex()));
    }
}

// A new reference per piece between "|" separators, a piece after a final
// separator included; an empty piece targets unit 0.
void VLAttributeManipulator_array_unit::ElementFromText(void* value, const std::string& text, int element)
{
    VLUnitRefArray* array = static_cast<VLUnitRefArray*>(GetElement(value, element));
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!array || !factory) return;
    // The old references go before parsing, so empty text leaves an empty array.
    array->Clear();
    if (text.empty()) return;
    // -1 when the array has no owner.
    const int ownerIndex = array->owner ? array->owner->GetIndex() : -1;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = text.find('|', start);
        const bool last = bar == std::string::npos;
        if (last) bar = text.size();
        IVLUnitRef* ref = factory->CreateUnitRef(ownerIndex, &array->attributeUid);
        // A piece whose reference cannot be created is dropped without trace.
        if (ref) {
            // Parsed as u32 and cast back, so "4294967295" becomes -1 again and ElementToText's
            // output reads back unchanged.
            ref->SetTargetIndex(static_cast<s32>(attribute_text::ParseU32(text.substr(start, bar - start))));
            array->Add(ref);
        }
        if (last) break;
        start = bar + 1;
    }
}

// A -1 target is always kept, and so is every reference while the factory packs whole state;
// otherwise the target has to exist and not be made at run time.
bool VLAttributeManipulator_array_unit::IsSaved(IVLUnitRef* ref)
{
    const s32 index = ref->GetTargetIndex();
    if (index == -1) return true;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (factory && factory->PacksWholeState()) return true;
    VLUnit* target = factory && factory->IsUnitIndexValid(index) ? factory->GetUnitObject(index) : nullptr;
    return target && !target->IsRunTime();
}

u32 VLAttributeManipulator_array_unit::GetPackedSize(const void* value)
{
    const VLUnitRefArray& array = *static_cast<const VLUnitRefArray*>(value);
    u32 size = 4;
    for (IVLUnitRef* ref : array.refs) {
        // For example three references, one of them to a run-time unit, give 4 + 2 × 16 = 36
        // bytes.
        if (IsSaved(ref)) size += 16;
    }
    return size;
}

bool VLAttributeManipulator_array_unit::GetPackedSizeAt(const VLByteReader& in, u32* size)
{
    VLByteReader peek = in;
    // Held as u64 so the product cannot wrap: in u32, 0x10000000 × 16 would come out as 0 and pass
    // the check.
    const u64 m = peek.ReadU32();
    if (peek.Failed() || m * 16 > peek.Remaining()) return false;
    *size = static_cast<u32>(4 + 16 * m);
    return true;
}

void VLAttributeManipulator_array_unit::Pack(const void* value, VLByteWriter* out)
{
    const VLUnitRefArray& array = *static_cast<const VLUnitRefArray*>(value);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The count comes before the records, so a first pass works it out with the same IsSaved test
    // the second pass uses.
    u32 m = 0;
    // The count meets every element and its target for the first time: the
    // element is asked for ahead, and its target once the element has come.
    for (int i = 0; i < array.Count(); ++i) {
        array.PrefetchAfter(i);
        const int ahead = i + VLUnitRefArray::kPrefetchDistance / 2;
        if (factory && ahead < array.Count()) {
            if (const VLUnit* target = factory->GetUnitObject(array.At(ahead)->GetTargetIndex())) {
                __builtin_prefetch(target);
            }
        }
        m += IsSaved(array.At(i)) ? 1 : 0;
    }
    out->WriteU32(m);
    for (IVLUnitRef* ref : array.refs) {
        if (IsSaved(ref)) VLAttributeManipulator_unit::PackRef(ref, out);
    }
}

bool VLAttributeManipulator_array_unit::Unpack(void* value, VLByteReader* in, bool compareOnly)
{
    u32 size = 0;
    if (!GetPackedSizeAt(*in, &size)) {
        in->Skip(in->Remaining() + 1);
        return false;
    }
    // The size check has already moved past a value that does not fit, so compareOnly only needs
    // to skip a valid one.
    if (compareOnly) {
        in->Skip(size);
        return false;
    }
    VLUnitRefArray& array = *static_cast<VLUnitRefArray*>(value);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    array.Clear();
    // Each record is a u64 uid, an s32 index and a u32, 16 bytes in all.
    const u32 m = in->ReadU32();
    const int ownerIndex = array.owner ? array.owner->GetIndex() : -1;
    for (u32 i = 0; i < m; ++i) {
        const u64 uid = in->ReadU64();
        const s32 index = in->ReadS32();
        // The fourth field is read only to keep the reader on 16-byte steps.
        in->ReadU32();
        IVLUnitRef* ref = factory ? factory->CreateUnitRef(ownerIndex, &array.attributeUid) : nullptr;
        // The record has already been read, so skipping a reference that could not be created
        // keeps later records aligned.
        if (!ref) continue;
        // A whole state names units as they stand, never a file's units to come.
        if (factory->PacksWholeState()) {
            ref->SetTargetIndex(index);
        } else {
            VLAttributeManipulator_unit::Target(ref, index, uid);
        }
        array.Add(ref);
    }
    return false;
}

void* VLAttributeManipulator_array_unit::CreateValue()
{
    VLUnitRefArray* array = new VLUnitRefArray();
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The owner is null for an index the factory does not know, such as the -1 used by
    // PackedSizeOf.
    VLUnit* owner = factory && factory->IsUnitIndexValid(unitIndex_) ? factory->GetUnitObject(unitIndex_) : nullptr;
    array->Bind(owner, entry_->uid);
    return array;
}

void* VLAttributeManipulator_array_unit::CloneValue(const void* value)
{
    return new VLUnitRefArray(*static_cast<const VLUnitRefArray*>(value));
}

void VLAttributeManipulator_array_unit::SetElement(void* values, int element, const void* source)
{
    // Only element 0 exists; the whole array is assigned.
    if (element == 0) *static_cast<VLUnitRefArray*>(values) = *static_cast<const VLUnitRefArray*>(source);
}

} // namespace vlx
