#include <algorithm>
#include <memory>
#include <lua.hpp>
#include "VLAttributeLuaValue.h"
#include "VLAttributeManipulator.h"
#include "VLLocalManipulator.h"
#include "VLMemoryOwnerScope.h"
#include "VLPlainNumberWrite.h"
#include "VLUnit.h"
#include "VLUnitChangeTarget.h"
#include "VLUnitFactory.h"
#include "VLUnitScriptBinding.h"
#include "VLUnitTablePosition.h"
#include "VLUnitWatch.h"
#include "core/HostCore.h"
#include "core/HostEventFilter.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLLua.h"

namespace vlx {

namespace {

// The bodies of ScriptBinding and ChangeTarget, which the library's position-
// independent code calls through their exported names: the write of an
// attribute and its change callback, beside them, take these without a call.

// The host's own binding answers without a search of the core's interfaces:
// scripts reach attributes through here on every access.
IVLLua* BindingOfUnits()
{
    if (VLUnitScriptBinding* binding = VLUnitScriptBinding::Instance()) return binding;
    return HostQuery<IVLLua>();
}

IVLUnknown* TargetOfChange(VLUnit* unit, const SAttributeEntry* entry)
{
    if (entry->kind == ATTRIBUTE_IN_UNIT) return unit->UnknownFace();
    if (entry->kind == ATTRIBUTE_IN_EXTERNAL) return unit->GetExternal();
    return nullptr;
}

// The change callback of an attribute without a value callback, inline: a
// script's write of a plain value ends here.
inline void NotifyChangedPlain(VLUnit* unit, const SAttributeEntry* entry, bool skipUnchanged)
{
    if (entry->kind == ATTRIBUTE_DYNAMIC || !entry->onChanged) return;
    const std::vector<bool>& changed = unit->ChangedAttributes();
    const std::size_t bit = static_cast<std::size_t>(entry->index);
    if (skipUnchanged && bit < changed.size() && !changed[bit]) return;
    IVLUnknown* target = TargetOfChange(unit, entry);
    VLUnit* previous = VLUnitChangeTarget::Set(unit);
    entry->onChanged(target);
    VLUnitChangeTarget::Set(previous);
}

// Kept out of the write's way: a script's write seldom meets it.
[[gnu::noinline, gnu::cold]] void ReportReadOnly(IVLLua* lua, lua_State* L, const char* label)
{
    lua->ReportError(L, (std::string("Attribute ") + label + " is read only.").c_str());
}

} // namespace

IVLLua* VLUnitFactory::ScriptBinding() { return BindingOfUnits(); }

IVLUnknown* VLUnitFactory::ChangeTarget(VLUnit* unit, const SAttributeEntry* entry)
{
    return TargetOfChange(unit, entry);
}

int VLUnitFactory::GetOtherValuePointer(SAttributeEntry* entry, VLUnit* unit, void** out)
{
    if (entry->getter) return 0;
    void* value = nullptr;
    switch (entry->kind) {
    case ATTRIBUTE_IN_EXTERNAL:
        if (IVLExternal* external = unit->GetExternal()) value = static_cast<u8*>(dynamic_cast<void*>(external)) + entry->offset;
        break;
    case ATTRIBUTE_DYNAMIC:
        value = unit->DynamicValue(entry->offset);
        break;
    default:
        break;
    }
    if (!value) return VL_E_NOVALUE;
    *out = value;
    return 0;
}

void VLUnitFactory::NotifyChanged(VLUnit* unit, SAttributeEntry* entry, void* value)
{
    VLMemoryOwnerScope owner(unit->GetIndex());
    NotifyChangedOwned(unit, entry, value);
}

void VLUnitFactory::NotifyChangedOwned(VLUnit* unit, SAttributeEntry* entry, void* value)
{
    if (!entry->onChangedValue) {
        NotifyChangedPlain(unit, entry, skipUnchanged_);
        return;
    }
    if (entry->kind == ATTRIBUTE_DYNAMIC) return;
    VLUnit* previous = VLUnitChangeTarget::Set(unit);
    entry->onChangedValue(TargetOfChange(unit, entry), value, changeMode_);
    VLUnitChangeTarget::Set(previous);
}

// An attribute with a value callback is changed on a copy that the callback
// applies; the stored value is never written behind the class's back.
template <class Write>
void VLUnitFactory::WriteValue(VLUnit* unit, SAttributeEntry* entry, bool notify, Write write)
{
    void* value = nullptr;
    if (GetValuePointer(entry, unit, &value) != 0 || !value) return;
    VLLocalManipulator m(unit->GetIndex(), entry);
    if (!m) return;
    if (entry->onChangedValue && entry->kind != ATTRIBUTE_DYNAMIC) {
        void* copy = m->CloneValue(value);
        write(m.get(), copy);
        if (notify) NotifyChanged(unit, entry, copy);
        m->FreeClone(copy);
    } else {
        write(m.get(), value);
        if (notify) NotifyChanged(unit, entry, value);
    }
}

int VLUnitFactory::SetAttributeFromText(int unitIndex, int attribute, int element, const std::string& text,
                                        bool byListed)
{
    VLUnit* unit = units_.At(unitIndex);
    if (!unit) return 0;
    VLMemoryOwnerScope owner(unitIndex);
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    const s32 count = static_cast<s32>(cls->attributes.size());
    if (byListed) {
        if (attribute < 0 || attribute >= cls->listedCount) return VL_E_NOVALUE;
        attribute = cls->attributes[attribute].listedMap;
    }
    if (attribute < 0 || attribute >= count) return VL_E_NOVALUE;
    SAttributeEntry* entry = &cls->attributes[attribute];
    const u64 uid = entry->uid;
    const u64 generation = unit->Generation();
    const u64 previous = changingAttribute_;
    changingAttribute_ = uid;
    WriteValue(unit, entry, true, [&](VLAttributeManipulator* m, void* value) { m->ElementFromText(value, text, element); });
    changingAttribute_ = previous;
    if (units_.At(unitIndex) == unit && unit->Generation() == generation) {
        CommitAttribute(unit, uid);
        unit->SetModified();
    }
    if (IVLCore* core = HostCore()) core->NotifyHost(VL_HOST_UNIT_STATE, unitIndex, 0);
    return 0;
}

int VLUnitFactory::SetAttributeElement(int unitIndex, int attribute, int element, const void* source)
{
    VLUnit* unit = units_.At(unitIndex);
    if (!unit) return 0;
    VLMemoryOwnerScope owner(unitIndex);
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    if (attribute < 0 || attribute >= static_cast<s32>(cls->attributes.size())) return VL_E_NOVALUE;
    WriteValue(unit, &cls->attributes[attribute], true,
               [&](VLAttributeManipulator* m, void* value) { m->SetElement(value, element, source); });
    return 0;
}

int VLUnitFactory::GetAttributeText(int unitIndex, int attribute, int element, std::string* out)
{
    out->clear();
    VLUnit* unit = units_.At(unitIndex);
    if (!unit) return VL_E_NOVALUE;
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    if (attribute < 0 || attribute >= static_cast<s32>(cls->attributes.size())) return VL_E_NOVALUE;
    SAttributeEntry* entry = &cls->attributes[attribute];
    if (entry->getter) return entry->getter(ChangeTarget(unit, entry), out);
    void* value = nullptr;
    if (GetValuePointer(entry, unit, &value) != 0) return VL_E_NOVALUE;
    std::unique_ptr<VLAttributeManipulator> m = VLAttributeManipulator::Make(unitIndex, entry);
    const u8* cursor = m ? static_cast<const u8*>(m->GetElement(value, element)) : nullptr;
    if (!cursor) return VL_E_NOVALUE;
    m->ElementToText(out, &cursor, element);
    return 0;
}

namespace {

// Only a callback can act on the replay: a saved attribute without one, a
// hierarchy link or a value kept by a script is passed over.
bool IsReplayed(const SAttributeEntry& entry)
{
    return entry.saved && !entry.hierarchyLink && entry.kind != ATTRIBUTE_DYNAMIC &&
           (entry.onChanged || entry.onChangedValue);
}

constexpr int kActivationGroups = 4;

} // namespace

const std::vector<SUnitClassEntry::ReplayStep>& VLUnitFactory::ReplayOrder(SUnitClassEntry* cls)
{
    if (cls->replayRevision != attributeRevision_) {
        cls->replayOrder.clear();
        for (int group = 0; group < kActivationGroups; ++group) {
            for (const SAttributeEntry& entry : cls->attributes) {
                if (entry.activationGroup == group && IsReplayed(entry)) {
                    cls->replayOrder.push_back({entry.index, static_cast<u8>(group)});
                }
            }
        }
        cls->replayRevision = attributeRevision_;
    }
    return cls->replayOrder;
}

// Enabling notifies group by group, each in the order of the attributes;
// disabling notifies in the reverse order. The class's replay order serves
// while no callback registers or updates a class or an attribute: until
// then the class table has not moved either, so the order and the class may
// be held across the callbacks. Once one has, the replay goes on from where
// it stands, looking the class up and reading its attributes at each step.
int VLUnitFactory::ReplayAttributeCallbacks(VLUnit* unit, bool becomingInactive)
{
    const s32 index = unit->GetIndex();
    const u64 generation = unit->Generation();
    VLMemoryOwnerScope owner(index);
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    if (!cls) return 0;
    const int previous = changeMode_;
    changeMode_ = becomingInactive ? 2 : 1;
    // False once the unit has closed.
    const auto notify = [&](SAttributeEntry* entry) {
        void* value = nullptr;
        if (GetValuePointer(entry, unit, &value) != 0 || !value) return true;
        NotifyChangedOwned(unit, entry, value);
        return units_.At(index) == unit && unit->Generation() == generation;
    };
    const s32 count = static_cast<s32>(cls->attributes.size());
    // A callback may also have registered a class: the class is looked up again at each step.
    const int classIndex = unit->GetClassIndex();
    const auto replayFrom = [&](int pass, s32 k) {
        for (; pass < kActivationGroups; ++pass, k = 0) {
            const int group = becomingInactive ? kActivationGroups - 1 - pass : pass;
            for (; k < count; ++k) {
                const s32 i = becomingInactive ? count - 1 - k : k;
                SUnitClassEntry* current = GetClass(classIndex);
                if (!current || i >= static_cast<s32>(current->attributes.size())) continue;
                SAttributeEntry* entry = &current->attributes[i];
                if (entry->activationGroup != group || !IsReplayed(*entry)) continue;
                if (!notify(entry)) return;
            }
        }
    };
    const u64 revision = attributeRevision_;
    const std::vector<SUnitClassEntry::ReplayStep>& order = ReplayOrder(cls);
    const std::size_t steps = order.size();
    for (std::size_t n = 0; n < steps; ++n) {
        const SUnitClassEntry::ReplayStep step = order[becomingInactive ? steps - 1 - n : n];
        if (!notify(&cls->attributes[step.index])) break;
        if (attributeRevision_ != revision) {
            const int pass = becomingInactive ? kActivationGroups - 1 - step.group : step.group;
            replayFrom(pass, (becomingInactive ? count - 1 - step.index : step.index) + 1);
            break;
        }
    }
    changeMode_ = previous;
    return 0;
}

int VLUnitFactory::TakeUnitImage(VLUnit* unit, bool force, std::vector<u8>* buffer)
{
    if (!force && !imageTaking_) return 0;
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    if (!cls) return 0;
    std::vector<u8>& target = buffer ? *buffer : unit->Image();
    // The image is packed in the room it already has: a loaded unit's image
    // was given its record's size. Growing value by value would reallocate
    // several times for a unit imaged the first time. The hooks called on the
    // way find the image empty until it is packed.
    const bool roomless = target.capacity() == 0;
    VLByteWriter out(std::move(target));
    if (roomless) out.Reserve(kImageReserve);
    const s32 index = unit->GetIndexValue();
    for (std::size_t i = 0; i < cls->attributes.size(); ++i) {
        SAttributeEntry* entry = &cls->attributes[i];
        if (!entry->saved) continue;
        if (entry->beforeSave && entry->kind != ATTRIBUTE_DYNAMIC) entry->beforeSave(ChangeTarget(unit, entry));
        VLLocalManipulator m(index, entry);
        if (!m) continue;
        void* value = nullptr;
        if (GetValuePointer(entry, unit, &value) == 0 && value) {
            m->Pack(value, &out);
        } else {
            // Without a value the attribute keeps its place with its default.
            void* fallback = m->CreateValue();
            m->Pack(fallback, &out);
            m->FreeClone(fallback);
        }
    }
    target = out.Release();
    if (target.capacity() - target.size() > kImageSlack) target.shrink_to_fit();
    return 0;
}

int VLUnitFactory::GetUnitImageSize(VLUnit* unit, u32* size)
{
    *size = 0;
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    if (!cls) return 0;
    for (SAttributeEntry& entry : cls->attributes) {
        if (!entry.saved) continue;
        std::unique_ptr<VLAttributeManipulator> m = VLAttributeManipulator::Make(unit->GetIndex(), &entry);
        void* value = nullptr;
        if (m && GetValuePointer(&entry, unit, &value) == 0 && value) *size += m->GetPackedSize(value);
    }
    return 0;
}

void VLUnitFactory::SyncUid(VLUnit* unit, u64 oldUid)
{
    const u64 now = unit->Uid();
    if (now == oldUid) return;
    unit->SetUid(oldUid);
    ChangeUnitUid(unit, now);
}

// Reading stops at the end of the bytes: an image taken before the class
// gained attributes leaves the new ones as they are.
int VLUnitFactory::RestoreFromBytes(VLUnit* unit, const std::vector<u8>& bytes, bool notify)
{
    const s32 index = unit->GetIndex();
    const u64 generation = unit->Generation();
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    if (!cls) return 0;
    const u64 uid = unit->Uid();
    // A copy keeps its own state bits: a copy made at run time is a run-time
    // unit, whichever file its source came from.
    const u32 stateBits = unit->GetFlags() & 0xFFFF0000u;
    VLByteReader in(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < cls->attributes.size() && in.Remaining() > 0; ++i) {
        SAttributeEntry* entry = &cls->attributes[i];
        if (!entry->saved) continue;
        std::unique_ptr<VLAttributeManipulator> m = VLAttributeManipulator::Make(index, entry);
        if (!m) break;
        void* value = nullptr;
        if ((copying_ && entry->notCopied) || GetValuePointer(entry, unit, &value) != 0 || !value) {
            u32 size = 0;
            if (!m->GetPackedSizeAt(in, &size)) break;
            in.Skip(size);
            continue;
        }
        WriteValue(unit, entry, notify, [&](VLAttributeManipulator* manipulator, void* target) {
            manipulator->Unpack(target, &in, false);
            if (copying_ && entry->uid == VLUnit::kFlagsUid) {
                u32* flags = static_cast<u32*>(target);
                *flags = (*flags & 0xFFFFu) | stateBits;
            }
        });
        if (units_.At(index) != unit || unit->Generation() != generation) return 0;
        if (in.Failed()) break;
    }
    SyncUid(unit, uid);
    return 0;
}

int VLUnitFactory::RestoreUnitFromImage(VLUnit* unit, bool notify)
{
    const std::vector<u8> image = unit->Image();
    return RestoreFromBytes(unit, image, notify);
}

int VLUnitFactory::CommitAttribute(VLUnit* unit, u64 attributeUid)
{
    SAttributeEntry* entry = FindAttributeEntry(unit->GetClassIndex(), attributeUid);
    if (!entry) return VL_FAILED;
    void* value = nullptr;
    if (GetValuePointer(entry, unit, &value) != 0 || !value) return 0;
    std::unique_ptr<VLAttributeManipulator> m = VLAttributeManipulator::Make(unit->GetIndex(), entry);
    VLByteWriter current;
    m->Pack(value, &current);
    // The image leaves run-time units out of unit arrays; the state the unit
    // comes back to keeps them.
    const bool whole = packingWholeState_;
    packingWholeState_ = true;
    std::vector<u8> state;
    TakeUnitImage(unit, true, &state);
    packingWholeState_ = whole;
    RestoreUnitFromImage(unit, false);
    VLByteReader in(current.Data(), current.Size());
    WriteValue(unit, entry, false, [&](VLAttributeManipulator* manipulator, void* target) {
        manipulator->Unpack(target, &in, false);
    });
    TakeUnitImage(unit, true, nullptr);
    packingWholeState_ = true;
    const int result = RestoreFromBytes(unit, state, false);
    packingWholeState_ = whole;
    return result;
}

int VLUnitFactory::CommitChangingAttribute(VLUnit* unit, int attributeIndex)
{
    if (changingAttribute_ == 0) return 0;
    SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    if (!cls || attributeIndex < 0 || attributeIndex >= static_cast<int>(cls->attributes.size())) return 0;
    return CommitAttribute(unit, cls->attributes[attributeIndex].uid);
}

void VLUnitFactory::RestoreAllUnits()
{
    for (VLUnitTablePosition p(&units_); !p.IsEnd(); p.Next()) {
        VLUnit* unit = units_.At(p.Current());
        if (!unit->IsHidden()) RestoreUnitFromImage(unit, true);
    }
}

int VLUnitFactory::NotifyAttributeChanged(VLUnit* unit, const u64* attributeUid)
{
    SUnitClassEntry* cls = unit && attributeUid ? GetClass(unit->GetClassIndex()) : nullptr;
    const SAttributeEntry* entry = cls ? FindAttributeEntry(unit->GetClassIndex(), *attributeUid) : nullptr;
    if (!entry) return 1;
    std::vector<bool>& changed = unit->ChangedAttributes();
    if (changed.size() < cls->attributes.size()) changed.resize(cls->attributes.size(), false);
    changed[static_cast<std::size_t>(entry->index)] = true;
    return 0;
}

void VLUnitFactory::MarkChangedAttributes()
{
    IVLCore* core = HostCore();
    const bool projectFlag = core && core->GetProjectFlag();
    for (s32 slot = units_.Head(); slot != -1; slot = units_.NextOf(slot)) {
        VLUnit* unit = units_.At(slot);
        if (!unit->IsActive() || unit->IsHidden()) continue;
        SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
        std::vector<bool>& changed = unit->ChangedAttributes();
        changed.assign(cls->attributes.size(), true);
        VLByteReader in(unit->Image().data(), unit->Image().size());
        for (std::size_t i = 0; i < cls->attributes.size() && in.Remaining() > 0; ++i) {
            SAttributeEntry* entry = &cls->attributes[i];
            if (!entry->saved) continue;
            std::unique_ptr<VLAttributeManipulator> m = VLAttributeManipulator::Make(slot, entry);
            void* value = nullptr;
            if (GetValuePointer(entry, unit, &value) != 0 || !value) {
                u32 size = 0;
                if (!m->GetPackedSizeAt(in, &size)) break;
                in.Skip(size);
                continue;
            }
            const bool equal = m->Unpack(value, &in, true);
            if (in.Failed()) break;
            changed[i] = !(entry->skipUnchanged && skipUnchanged_ && equal && !projectFlag);
        }
    }
}

int VLUnitFactory::WriteAttributeElement(lua_State* L, VLUnit* unit, int attributeIndex, int element,
                                         const char* label)
{
    SAttributeEntry* entry = AttributeEntryOf(unit, attributeIndex);
    return entry ? WriteAttributeEntry(L, unit, entry, element, label) : 1;
}

int VLUnitFactory::WriteAttributeEntry(lua_State* L, VLUnit* unit, SAttributeEntry* entry, int element,
                                       const char* label)
{
    currentElement_ = element;
    IVLLua* lua = BindingOfUnits();
    if (!lua) return 0;
    if (entry->readOnly || entry->getter) {
        ReportReadOnly(lua, L, label);
        return 0;
    }
    if (VLPlainNumberWrite::Takes(entry, element)) {
        VLPlainNumberWrite::Write(this, L, unit, entry, element, label, VLPlainNumberWrite::StoresFloat(entry));
        return 0;
    }
    if (lua_type(L, 3) != LUA_TNUMBER) VLAttributeLuaValue::ReportNotNumber(lua, L, entry, label);
    VLMemoryOwnerScope owner(unit->GetIndexValue());
    const VLUnitWatch watch(unit);
    void* value = nullptr;
    void* target = nullptr;
    // A plain value without a value callback is written where it lies.
    if (!entry->onChangedValue && GetValuePointer(entry, unit, &value) == 0 && value &&
        PlainElement(entry, value, element, &target)) {
        if (target && !VLAttributeLuaValue::ReadNumber(L, entry, target))
            VLAttributeLuaValue::Read(lua, L, entry, target, element);
        NotifyChangedPlain(unit, entry, skipUnchanged_);
    } else {
        WriteValue(unit, entry, true, [&](VLAttributeManipulator* m, void* written) {
            void* at = entry->type == ATTRIBUTE_FLAGS ? written : m->GetElement(written, element);
            if (at) VLAttributeLuaValue::Read(lua, L, entry, at, element);
        });
    }
    // The change may have closed the unit (Enabled or Parent of a unit that
    // closes on its deactivation).
    if (HostEventFilter::Hears(VL_HOST_UNIT_STATE) && watch.IsOpen()) unit->NotifyHostChanged();
    return 0;
}

} // namespace vlx
