/*
 * Stores unit attributes as arrays of Count() reference pointers and moves them between text, the
 * 16-byte packed form and copies. Unpack sets each reference through Target, which uses SetPending
 * while the factory is loading. CreateValue asks the factory for fresh references, CloneValue
 * clones them and FreeClone releases them.
 */
#include "VLAttributeManipulator_unit.h"
#include "VLAttributeText.h"
#include "VLUnitFactory.h"

namespace vlx {

void VLAttributeManipulator_unit::Init()
{
    VLAttributeManipulatorTempl::Init();
    Install(VLValueEncoding::UnitRef());
}

void VLAttributeManipulator_unit::ElementToText(std::string* out, const u8** cursor, int)
{
    IVLUnitRef* ref = *reinterpret_cast<IVLUnitRef* const*>(*cursor);
    // A null reference is shown like an empty one: -1 cast to u32 gives "4294967295".
    const s32 index = ref ? ref->GetTargetIndex() : -1;
    *out = std::to_string(static_cast<u32>(index));
    *cursor += sizeof(IVLUnitRef*);
}

void VLAttributeManipulator_unit::ElementFromText(void* value, const std::string& text, int element)
{
    IVLUnitRef** slot = static_cast<IVLUnitRef**>(GetElement(value, element));
    // A missing element or a null reference ignores the text; empty text clears the target to -1.
    if (!slot || !*slot) return;
    (*slot)->SetTargetIndex(text.empty() ? -1 : static_cast<s32>(attribute_text::ParseU32(text)));
}

void VLAttributeManipulator_unit::Target(IVLUnitRef* ref, s32 index, u64 uid)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (factory && factory->IsLoading()) {
        ref->SetPending(index, uid);
    } else {
        ref->SetTargetIndex(index);
    }
}

void VLAttributeManipulator_unit::PackRef(IVLUnitRef* ref, VLByteWriter* out)
{
    const s32 index = ref ? ref->GetTargetIndex() : -1;
    // The UID is written only for a reference with a target, otherwise 0, followed by the index
    // and a zero word: 8 + 4 + 4 = 16 bytes.
    out->WriteU64(ref && index != -1 ? *ref->GetTargetUid() : 0);
    out->WriteS32(index);
    out->WriteU32(0);
}

void VLAttributeManipulator_unit::Pack(const void* value, VLByteWriter* out)
{
    IVLUnitRef* const* refs = static_cast<IVLUnitRef* const*>(value);
    for (u32 i = 0; i < Count(); ++i) PackRef(refs[i], out);
}

bool VLAttributeManipulator_unit::GetPackedSizeAt(const VLByteReader& in, u32* size)
{
    *size = 16 * Count();
    // The size follows from Count() alone, so 3 elements take 48 bytes.
    return in.Remaining() >= *size;
}

bool VLAttributeManipulator_unit::Unpack(void* value, VLByteReader* in, bool compareOnly)
{
    u32 size = 0;
    if (!GetPackedSizeAt(*in, &size)) {
        in->Skip(in->Remaining() + 1);
        return false;
    }
    IVLUnitRef** refs = static_cast<IVLUnitRef**>(value);
    bool equal = true;
    for (u32 i = 0; i < Count(); ++i) {
        const u64 uid = in->ReadU64();
        const s32 index = in->ReadS32();
        in->ReadU32();
        // A null slot still consumes its 16 bytes, so later elements stay aligned.
        if (!refs[i]) continue;
        // Only the index is compared, so a differing UID alone still counts as equal.
        if (refs[i]->GetTargetIndex() != index) equal = false;
        if (!compareOnly) Target(refs[i], index, uid);
    }
    return equal;
}

void* VLAttributeManipulator_unit::CreateValue()
{
    IVLUnitRef** refs = new IVLUnitRef*[Count()]();
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // Without a factory the elements stay null from the value-initialized array.
    for (u32 i = 0; i < Count() && factory; ++i) refs[i] = factory->CreateUnitRef(unitIndex_, &entry_->uid);
    return refs;
}

void* VLAttributeManipulator_unit::CloneValue(const void* value)
{
    IVLUnitRef* const* source = static_cast<IVLUnitRef* const*>(value);
    IVLUnitRef** copy = new IVLUnitRef*[Count()]();
    for (u32 i = 0; i < Count(); ++i) copy[i] = source[i] ? source[i]->Clone() : nullptr;
    return copy;
}

void VLAttributeManipulator_unit::FreeClone(void* copy)
{
    IVLUnitRef** refs = static_cast<IVLUnitRef**>(copy);
    for (u32 i = 0; i < Count(); ++i) {
        if (refs[i]) refs[i]->Release();
    }
    delete[] refs;
}

void VLAttributeManipulator_unit::SetElement(void* values, int element, const void* source)
{
    IVLUnitRef** slot = static_cast<IVLUnitRef**>(GetElement(values, element));
    IVLUnitRef* from = *static_cast<IVLUnitRef* const*>(source);
    // Only the target index is copied; each slot keeps its own reference object.
    if (slot && *slot && from) (*slot)->SetTargetIndex(from->GetTargetIndex());
}

} // namespace vlx
