#include "VLUnitFactory.h"
#include "VLUnitCursor.h"
#include "vlx/IVLLua.h"
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include "VLAttributeManipulator.h"
#include "VLMemoryOwnerScope.h"
#include "VLUnit.h"
#include "VLUnitIterator.h"
#include "VLUnitLookahead.h"
#include "VLUnitRef.h"
#include "VLUnitTablePosition.h"
#include "core/HostCore.h"
#include "core/VLQuitRequest.h"
#include "files/VLSerialize.h"
#include "files/VLValueEncoding.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLProperties.h"
#include "vlx/IVLUnitFactoryListener.h"
#include "vlx/SFindUnit.h"

namespace vlx {

namespace {

struct BuiltinClass {
    const char* name;
    const char* parent;
};

// The host's classes in the order they are declared at Init stage 2.
const BuiltinClass kBuiltinClasses[VLUnitFactory::kBuiltinClassCount] = {
    {"Unit", nullptr},           {"Unit3D", "Unit"},          {"Display3D", "Unit3D"},
    {"Camera", "Unit3D"},        {"Mesh", "Display3D"},       {"Unit2D", "Unit"},
    {"Display2D", "Unit2D"},     {"Sprite", "Display2D"},     {"Embeddable", "Sprite"},
    {"Rect", "Display2D"},       {"Cursor", "Sprite"},        {"Fader", "Rect"},
    {"Light", "Unit3D"},         {"Sound", "Unit"},           {"GUIButton", "Sprite"},
    {"GUIFont", "Sprite"},       {"GUIText", "Display2D"},    {"GUIUnicodeText", "Embeddable"},
    {"Area", "Unit2D"},          {"Node3D", "Unit3D"},        {"Node2D", "Unit2D"},
    {"Timer", "Unit"},           {"Layer", "Unit"},           {"ParticleEmitter", "Display3D"},
    {"Fog", "Unit"},             {"Mirror", "Display3D"},     {"Shadow", "Unit"},
    {"SoundEffect", "Unit"},     {"RenderTarget", "Embeddable"}, {"Shader", "Unit"},
    {"CollisionGroup", "Unit"},  {"ShadowSpot", "Unit"},      {"PSBlender", "Display2D"},
    {"Decal", "Unit3D"},
};

VLUnitFactory::ClassDeclaration g_declarations[VLUnitFactory::kBuiltinClassCount] = {&VLUnit::DeclareClass};

std::string HexId(u64 id)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
    return text;
}

} // namespace

VLUnitFactory::VLUnitFactory()
{
    VLValueEncoding::SetUnitRefLink(this);
    if (VLSerialize* serialize = VLSerialize::Instance()) serialize->SetUnitFileLink(this);
}

VLUnitFactory::~VLUnitFactory()
{
    for (VLUnitCursor* cursor : cursors_) cursor->Detach();
    cursors_.clear();
    ReleaseAllUnits();
    ResetTables();
    DeleteClosedUnits();
    ForgetClasses();
    VLValueEncoding::SetUnitRefLink(nullptr);
    if (VLSerialize* serialize = VLSerialize::Instance()) serialize->SetUnitFileLink(nullptr);
}

int VLUnitFactory::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLUnitFactory>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

void VLUnitFactory::Log(const std::string& text, int level)
{
    if (IVLLog* log = HostQuery<IVLLog>()) log->Write(text.c_str(), level, 0);
}

// ---------------------------------------------------------------- registry

void VLUnitFactory::SetBuiltinDeclaration(int position, ClassDeclaration declaration)
{
    if (position >= 0 && position < kBuiltinClassCount) g_declarations[position] = declaration;
}

const char* VLUnitFactory::BuiltinClassName(int position)
{
    return position >= 0 && position < kBuiltinClassCount ? kBuiltinClasses[position].name : nullptr;
}

void VLUnitFactory::ForgetClasses()
{
    classEntries_.clear();
    classes_.clear();
    ++attributeRevision_;
}

int VLUnitFactory::FindClassByUid(const u64* uid)
{
    for (const SUnitClassEntry& c : classes_) {
        if (c.uid == *uid) return c.index;
    }
    return -1;
}

int VLUnitFactory::FindClassByName(const char* name)
{
    if (!name) return -1;
    for (const SUnitClassEntry& c : classes_) {
        if (c.name == name) return c.index;
    }
    return -1;
}

// A script that registers a UID already in use hears of it at its own line.
void VLUnitFactory::RegisterUid(u64 uid, lua_State* state)
{
    IVLCore* core = HostCore();
    if (!core || !core->IsEditorMode()) return;
    if (std::find(uidList_.begin(), uidList_.end(), uid) != uidList_.end()) {
        const std::string text = "0x" + HexId(uid) + " : UID already defined";
        IVLLua* lua = state ? ScriptBinding() : nullptr;
        if (lua) lua->ReportError(state, text.c_str());
        else Log(text, VL_LOG_ERROR);
    }
    uidList_.push_back(uid);
}

int VLUnitFactory::RegisterClass(const SUnitClassInfos* infos, int* classIndex)
{
    if (infos->uid == 0) {
        Log("Can't register unit class " + infos->name, VL_LOG_ERROR);
        return VL_BADARGUMENT;
    }
    ++attributeRevision_;
    SUnitClassEntry entry;
    static_cast<SUnitClassInfos&>(entry) = *infos;
    const SUnitClassEntry* parent = GetClass(infos->parentIndex);
    if (!parent) entry.parentIndex = -1;
    if (parent) {
        entry.listedCount = parent->listedCount;
        if (!entry.createUnit) entry.createUnit = parent->createUnit;
        entry.attributes = parent->attributes;
        entry.dynamicAttributes = parent->dynamicAttributes;
    }
    if (!entry.createUnit) entry.createUnit = &VLUnit::Create;
    RegisterUid(infos->uid, nullptr);
    entry.index = GetClassCount();
    if (classIndex) *classIndex = entry.index;
    classes_.push_back(std::move(entry));
    classEntries_.push_back(&classes_.back());
    return 0;
}

std::string VLUnitFactory::NormaliseAttributeName(const std::string& name)
{
    std::string out;
    bool removed = false;
    std::size_t i = 0;
    for (; i < name.size() && name[i] != '@' && name[i] != '~'; ++i) {
        const char c = name[i];
        if (static_cast<signed char>(c) <= 32) {
            removed = true;
            continue;
        }
        out += (removed && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        removed = false;
    }
    out.append(name, i, std::string::npos);
    return out;
}

std::string VLUnitFactory::BaseAttributeName(const std::string& name)
{
    return name.substr(0, name.find_first_of("~@"));
}

void VLUnitFactory::ApplyUpdate(SAttributeEntry* entry, const SAttributeInfos& infos)
{
    ++attributeRevision_;
    const s32 mask = infos.updateMask;
    if (mask & ATTRIBUTE_UPDATE_CLASS) entry->classIndex = infos.classIndex;
    if (mask & ATTRIBUTE_UPDATE_TYPE) entry->type = infos.type;
    if (mask & ATTRIBUTE_UPDATE_NAME) entry->name = infos.name;
    if (mask & ATTRIBUTE_UPDATE_OFFSET) entry->offset = infos.offset;
    if (mask & ATTRIBUTE_UPDATE_ONCHANGED) entry->onChanged = infos.onChanged;
    if (mask & ATTRIBUTE_UPDATE_BEFORESAVE) entry->beforeSave = infos.beforeSave;
    if (mask & ATTRIBUTE_UPDATE_COUNT) entry->count = infos.count;
    if (mask & ATTRIBUTE_UPDATE_LISTED) entry->listed = infos.listed;
    if (mask & ATTRIBUTE_UPDATE_GROUP) entry->activationGroup = infos.activationGroup;
    if (mask & ATTRIBUTE_UPDATE_KIND) entry->kind = infos.kind;
    if (mask & ATTRIBUTE_UPDATE_UID) entry->uid = infos.uid;
}

int VLUnitFactory::RegisterAttribute(const SAttributeInfos* infos)
{
    SUnitClassEntry* cls = GetClass(infos->classIndex);
    if (!cls) return VL_BADARGUMENT;
    if (infos->kind == ATTRIBUTE_DYNAMIC) {
        if (SAttributeEntry* existing = FindAttributeEntry(infos->classIndex, infos->uid)) {
            // The slot, kind, type and class were given when the attribute was
            // first registered: units hold values of that type there, so a class
            // script that declares the attribute again for every unit must not
            // move them, nor have them read as another type.
            SAttributeInfos update = *infos;
            update.updateMask &= ~(ATTRIBUTE_UPDATE_OFFSET | ATTRIBUTE_UPDATE_KIND | ATTRIBUTE_UPDATE_CLASS |
                                   ATTRIBUTE_UPDATE_TYPE);
            ApplyUpdate(existing, update);
            return 0;
        }
    }
    ManipulatorFactory factory = VLAttributeManipulator::FactoryFor(infos->type);
    if (!factory) {
        Log("Attribute " + infos->name + " (class " + cls->name + ") : unknown type", VL_LOG_ERROR);
        return VL_BADARGUMENT;
    }
    if (infos->uid != 0) {
        RegisterUid(infos->uid, infos->luaState);
    } else {
        Log("Attribute " + infos->name + " (class " + cls->name + ") : UID not defined", VL_LOG_ERROR);
    }
    SAttributeEntry entry;
    static_cast<SAttributeInfos&>(entry) = *infos;
    entry.valueSize = infos->count;
    entry.name = NormaliseAttributeName(infos->name);
    if (infos->classFilter) entry.classFilterName = infos->classFilter;
    entry.classFilter = nullptr;
    {
        std::unique_ptr<VLAttributeManipulator> m(factory(-1, &entry));
        m->Init();
    }
    entry.manipulatorFactory = factory;
    if (!cls->attributes.empty()) {
        const SAttributeEntry& last = cls->attributes.back();
        entry.imageOffset = last.imageOffset + last.valueSize;
    }
    entry.index = static_cast<s32>(cls->attributes.size());
    if (entry.kind == ATTRIBUTE_DYNAMIC) {
        entry.offset = static_cast<s32>(cls->dynamicAttributes.size());
        cls->dynamicAttributes.push_back(entry.index);
    }
    ++attributeRevision_;
    cls->attributes.push_back(std::move(entry));
    SAttributeEntry& added = cls->attributes.back();
    cls->attributes[cls->listedCount].listedMap = added.index;
    if (added.listed) ++cls->listedCount;
    return 0;
}

int VLUnitFactory::UpdateAttribute(const SAttributeInfos* infos)
{
    SAttributeEntry* entry = FindAttributeEntry(infos->classIndex, infos->uid);
    if (!entry) return VL_NOTFOUND;
    ApplyUpdate(entry, *infos);
    return 0;
}

int VLUnitFactory::FindAttribute(int classIndex, const std::string& name)
{
    const SUnitClassEntry* cls = GetClass(classIndex);
    if (!cls) return -1;
    for (const SAttributeEntry& a : cls->attributes) {
        if (a.name.compare(0, name.size(), name) != 0) continue;
        if (a.name.size() == name.size() || a.name[name.size()] == '@') return a.index;
    }
    return -1;
}

int VLUnitFactory::FindAttributeByUid(int classIndex, u64 uid)
{
    const SAttributeEntry* entry = FindAttributeEntry(classIndex, uid);
    return entry ? entry->index : -1;
}

SAttributeEntry* VLUnitFactory::FindAttributeEntry(int classIndex, u64 uid)
{
    SUnitClassEntry* cls = GetClass(classIndex);
    if (!cls) return nullptr;
    for (SAttributeEntry& a : cls->attributes) {
        if (a.uid == uid) return &a;
    }
    return nullptr;
}

int VLUnitFactory::GetListedAttributeType(int classIndex, int listedIndex)
{
    const SUnitClassEntry* cls = GetClass(classIndex);
    if (!cls || listedIndex < 0 || listedIndex >= cls->listedCount) return -1;
    const s32 index = cls->attributes[listedIndex].listedMap;
    return index >= 0 && index < static_cast<s32>(cls->attributes.size()) ? cls->attributes[index].type : -1;
}

// ---------------------------------------------------------------- unit table

IVLUnit* VLUnitFactory::GetUnit(int unitIndex) { return units_.At(unitIndex); }

bool VLUnitFactory::IsUnitIndexValid(int unitIndex) { return units_.At(unitIndex) != nullptr; }

bool VLUnitFactory::IsHiddenUnit(int unitIndex) const
{
    const VLUnit* unit = units_.At(unitIndex);
    return unit && unit->IsHidden();
}

namespace {

u64 NameKey(const std::string& name) { return std::hash<std::string>{}(name); }

} // namespace

template <class Test>
s32 VLUnitFactory::FindNamed(const std::string& name, Test test) const
{
    return nameIndex_.FindIf(NameKey(name), [&](s32 slot) {
        VLUnit* unit = units_.At(slot);
        return unit && *unit->GetName() == name && test(unit);
    });
}

bool VLUnitFactory::IsNameUsed(const std::string& name) const
{
    return FindNamed(name, [](VLUnit*) { return true; }) != -1;
}

void VLUnitFactory::NameMapAdd(const std::string& name, s32 index) { nameIndex_.Insert(NameKey(name), index); }

// A default name that leaves the map may be the lowest free number of its class again.
void VLUnitFactory::NameMapRemove(const std::string& name, s32 index)
{
    if (!nameIndex_.Erase(NameKey(name), index) || IsNameUsed(name)) return;
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    // The class name may end in digits itself ("Foo2" names its units Foo2001):
    // every split of the trailing digits into a class name and a number is tried.
    for (std::size_t length = 3; length <= 9 && length <= name.size() - digits; ++length) {
        const std::size_t split = name.size() - length;
        auto hint = nameHints_.find(name.substr(0, split));
        if (hint == nameHints_.end()) continue;
        const s32 number = std::stoi(name.substr(split));
        char text[16];
        std::snprintf(text, sizeof text, "%03d", number);
        if (name.substr(split) == text && number < hint->second) hint->second = number;
    }
}

std::string VLUnitFactory::DefaultName(const std::string& className)
{
    s32& next = nameHints_.emplace(className, 1).first->second;
    if (next < 1) next = 1;
    char text[16];
    while (true) {
        std::snprintf(text, sizeof text, "%03d", next);
        std::string name = className + text;
        ++next;
        if (!IsNameUsed(name)) return name;
    }
}

void VLUnitFactory::OnUnitRenamed(VLUnit* unit, const std::string& oldName, const std::string& newName)
{
    // A unit a script closed is found by no name, old or new.
    if (oldName == newName || IsClosedByScript(unit->GetIndex())) return;
    NameMapRemove(oldName, unit->GetIndex());
    NameMapAdd(newName, unit->GetIndex());
}

void VLUnitFactory::ChangeUnitUid(VLUnit* unit, u64 uid)
{
    if (unit->GetIndex() == uidUnlistedSlot_) {
        uidUnlistedSlot_ = -1;
    } else {
        uidIndex_.Erase(unit->Uid(), unit->GetIndex());
    }
    unit->SetUid(uid);
    uidIndex_.Insert(uid, unit->GetIndex());
}

bool VLUnitFactory::IsUidTaken(u64 uid) const
{
    if (uidIndex_.Contains(uid)) return true;
    const VLUnit* unlisted = uidUnlistedSlot_ == -1 ? nullptr : units_.At(uidUnlistedSlot_);
    return unlisted && unlisted->Uid() == uid;
}

void VLUnitFactory::ListUnlistedUid()
{
    if (uidUnlistedSlot_ == -1) return;
    const s32 slot = uidUnlistedSlot_;
    uidUnlistedSlot_ = -1;
    if (VLUnit* unit = units_.At(slot)) {
        RedrawTakenUid(unit);
        uidIndex_.Insert(unit->Uid(), slot);
    }
}

// Units made within one millisecond draw among 10,000 values: a UID that a
// live unit bears is drawn again, then spread by the unit's serial.
void VLUnitFactory::RedrawTakenUid(VLUnit* unit)
{
    for (int attempt = 0; IsUidTaken(unit->Uid()); ++attempt) {
        if (attempt < 4) {
            unit->GenerateUid();
        } else {
            unit->SetUid(MixUid(unit->Uid() ^ (unit->Generation() * 0x9E3779B97F4A7C15ull)) | 1);
        }
    }
}

void VLUnitFactory::SetClosedByScript(int unitIndex, bool closed)
{
    // Slots past the end read as not closed: clearing one there has nothing to do.
    if (unitIndex < 0 || (!closed && static_cast<std::size_t>(unitIndex) >= closedByScript_.size())) return;
    if (static_cast<std::size_t>(unitIndex) >= closedByScript_.size()) closedByScript_.resize(unitIndex + 1);
    closedByScript_[unitIndex] = closed;
}

bool VLUnitFactory::IsClosedByScript(int unitIndex) const
{
    return unitIndex >= 0 && static_cast<std::size_t>(unitIndex) < closedByScript_.size() && closedByScript_[unitIndex];
}

int VLUnitFactory::CreateUnitOfClass(int classIndex, VLUnit** out, int flags, int vlxIndex, u32 stateBits)
{
    *out = nullptr;
    SUnitClassEntry* cls = GetClass(classIndex);
    if (!cls) return VL_E_CLASSINDEX;
    VLUnit* unit = cls->createUnit();
    if (!unit) return VL_E_CLASSINDEX;
    const s32 slot = units_.Allocate();
    unit->Place(slot, classIndex, cls->serialCounter++);
    unit->SetGeneration(nextGeneration_++);
    VLMemoryOwnerScope owner(slot);
    const bool runTime = (flags & 0x2) != 0;
    if (runTime) {
        unit->BindFile(-1, runTimeSerial_++);
    } else {
        VLSerialize* serialize = VLSerialize::Instance();
        const int file = vlxIndex == -1 && serialize ? serialize->GetCurrentFileIndex() : vlxIndex;
        VLXFileEntry* entry = serialize ? serialize->GetVLXEntry(file) : nullptr;
        unit->BindFile(file, entry ? entry->unitSerial++ : 0);
    }
    units_.Set(slot, unit);
    SetClosedByScript(slot, false);
    // A unit read from a file joins the roots only with the rebuild after the load.
    if (loading_) rootsInTableOrder_ = false;
    unit->Init();
    unit->OrFlags(stateBits);
    if (runTime) {
        unit->OrFlags(UNIT_RUNTIME);
        ++runTimeCount_;
    }
    unit->GenerateUid();
    // A unit whose record is read next is listed under the UID the record
    // brings, or under the drawn one when it brings none.
    if (flags & kCreateForRecord) {
        ListUnlistedUid();
        uidUnlistedSlot_ = slot;
    } else {
        RedrawTakenUid(unit);
        uidIndex_.Insert(unit->Uid(), slot);
    }
    if (!loading_) {
        const std::string name = DefaultName(cls->name);
        unit->SetNameDirect(name);
        NameMapAdd(name, slot);
    }
    if (cls->createExternal) {
        if (IVLExternal* external = cls->createExternal()) {
            unit->AttachExternal(external);
            external->Attach(static_cast<IVLUnit*>(unit));
        }
    }
    unit->CreateDynamicValues();
    ++cls->liveCount;
    unit->BindExternal();
    if (IVLCore* core = HostCore()) core->NotifyHost(VL_HOST_UNIT_ADDED, slot, 0);
    if (!loading_) {
        const s32 root = roots_.Allocate();
        roots_.Set(root, unit);
        unit->SetRootSlot(root);
        unit->SetParentActive(true);
        unit->UpdateActive();
        // A unit that a script closed while it started is not handed out.
        if (units_.At(slot) != unit) return 0;
    }
    *out = unit;
    return 0;
}

int VLUnitFactory::CreateUnit(int classIndex, IVLUnit** out)
{
    VLUnit* unit = nullptr;
    const int result = CreateStartedUnit(classIndex, 0, &unit);
    *out = unit;
    if (unit) RebuildRootsAfterCreating(unit);
    return result;
}

// A new unit is already a root at the tail of the root table: while that
// table is in unit-table order, nothing else is left for a rebuild to do,
// which keeps making many units linear.
void VLUnitFactory::RebuildRootsAfterCreating(VLUnit* unit)
{
    if (!rootsInTableOrder_ || unit->GetParent() != -1 || unit->GetChildren()->Count() > 0) RebuildRoots();
}

void VLUnitFactory::RebuildRootsAfterAdopting(VLUnit* unit)
{
    if (rootsSuppressed_ || !rootsInTableOrder_) {
        RebuildRoots();
        return;
    }
    if (unit->RootSlot() == -1) return;
    roots_.Remove(unit->RootSlot());
    unit->SetRootSlot(-1);
}

void VLUnitFactory::RebuildRootsAfterLeaving(VLUnit* unit)
{
    if (rootsSuppressed_ || !rootsInTableOrder_ || unit->RootSlot() != -1) {
        RebuildRoots();
        return;
    }
    JoinRootsInOrder(unit);
}

void VLUnitFactory::RebuildRootsAfterListing(const std::vector<VLUnit*>& touched)
{
    if (rootsSuppressed_ || !rootsInTableOrder_) {
        RebuildRoots();
        return;
    }
    for (VLUnit* unit : touched) {
        VLUnit* lister = nullptr;
        const int listers = unit->CountListingParents(&lister);
        if (unit->IsClosing() || listers > 1 || unit->GetParent() != (lister ? lister->GetIndex() : -1)) {
            RebuildRoots();
            return;
        }
    }
    for (VLUnit* unit : touched) {
        if (unit->GetParent() == -1 && unit->RootSlot() == -1) {
            JoinRootsInOrder(unit);
        } else if (unit->GetParent() != -1 && unit->RootSlot() != -1) {
            roots_.Remove(unit->RootSlot());
            unit->SetRootSlot(-1);
        }
    }
}

// The roots nearest the unit in unit-table order are looked for on both
// sides at once, so that children leaving one by one, from either end of a
// long list, each find their place in a step.
void VLUnitFactory::JoinRootsInOrder(VLUnit* unit)
{
    s32 before = units_.PrevOf(unit->GetIndex());
    s32 after = units_.NextOf(unit->GetIndex());
    s32 root = -1;
    for (;;) {
        if (before == -1) {
            root = roots_.AllocateAfter(-1);
            break;
        }
        if (units_.At(before)->RootSlot() != -1) {
            root = roots_.AllocateAfter(units_.At(before)->RootSlot());
            break;
        }
        if (after == -1) {
            root = roots_.Allocate();
            break;
        }
        if (units_.At(after)->RootSlot() != -1) {
            root = roots_.AllocateAfter(roots_.PrevOf(units_.At(after)->RootSlot()));
            break;
        }
        before = units_.PrevOf(before);
        after = units_.NextOf(after);
    }
    roots_.Set(root, unit);
    unit->SetRootSlot(root);
}

int VLUnitFactory::CreateHiddenUnit(int classIndex, IVLUnit** out)
{
    VLUnit* unit = nullptr;
    const int result = CreateStartedUnit(classIndex, UNIT_KEPT | UNIT_HIDDEN, &unit);
    *out = unit;
    return result;
}

int VLUnitFactory::CreateStartedUnit(int classIndex, u32 stateBits, VLUnit** out)
{
    *out = nullptr;
    VLUnit* unit = nullptr;
    const int result = CreateUnitOfClass(classIndex, &unit, 0x2, -1, stateBits);
    if (result != 0 || !unit) return result;
    const s32 index = unit->GetIndex();
    const u64 generation = unit->Generation();
    VLMemoryOwnerScope owner(index);
    unit->SetParentActive(true);
    unit->UpdateActive();
    // A script that closed the unit while it started leaves nothing to hand out.
    if (units_.At(index) != unit || unit->Generation() != generation) return 0;
    TakeUnitImage(unit, false, nullptr);
    *out = unit;
    return 0;
}

int VLUnitFactory::CopyUnitInternal(VLUnit* source, VLUnit** out, bool runTime)
{
    *out = nullptr;
    VLUnit* copy = nullptr;
    const int result = CreateUnitOfClass(source->GetClassIndex(), &copy, runTime ? 0x2 : 0, -1, 0);
    if (result != 0 || !copy) return result;
    const s32 index = copy->GetIndex();
    const u64 generation = copy->Generation();
    {
        VLMemoryOwnerScope owner(index);
        copy->Image() = source->Image();
        // The copy's scripts run in the restore and may close the source: it
        // then leaves the copy where it stood when the copy was asked for.
        VLUnit* parent = units_.At(source->GetParent());
        copying_ = true;
        RestoreUnitFromImage(copy, true);
        copying_ = false;
        if (units_.At(index) != copy || copy->Generation() != generation) return 0;
        if (!source->IsClosing()) parent = units_.At(source->GetParent());
        if (parent && parent->IsClosing()) parent = nullptr;
        copy->SetVlxIndex(source->VlxIndex());
        copy->SetParent(parent ? parent->GetIndex() : -1);
        if (copy->IsClosing()) return 0;
        parent = units_.At(copy->GetParent());
        copy->SetParentActive(!parent || parent->IsActive());
        copy->UpdateActive();
        if (copy->IsClosing()) return 0;
        TakeUnitImage(copy, false, nullptr);
        parent = units_.At(copy->GetParent());
        if (!runTime && parent) TakeUnitImage(parent, false, nullptr);
        // The copy joined the roots at its making, or left them for its
        // parent: a table still as a rebuild would make it is kept, so that
        // many copies cost each the same.
        if (rootsSuppressed_ || !rootsInTableOrder_) RebuildRoots();
        // A closed source has let go of its module object: nothing to copy from.
        if (!source->IsClosed()) copy->OnCopied(source);
    }
    if (IVLCore* core = HostCore()) core->NotifyHost(VL_HOST_UNIT_STATE, index, 0);
    copy->SetModified();
    *out = copy;
    return 0;
}

IVLUnit* VLUnitFactory::DuplicateUnit(IVLUnknown* unit)
{
    VLUnit* source = VLUnit::Of(unit);
    if (!source) return nullptr;
    VLUnit* copy = nullptr;
    CopyUnitInternal(source, &copy, false);
    return copy;
}

void VLUnitFactory::RemoveUnit(VLUnit* unit)
{
    const s32 index = unit->GetIndex();
    if (units_.At(index) != unit) return;
    if (unit->IsRunTime()) --runTimeCount_;
    const std::vector<IVLUnitFactoryListener*> listeners = listeners_;
    for (IVLUnitFactoryListener* listener : listeners) listener->OnUnitClosed(unit);
    // A unit a script closed left the name map then.
    if (!IsClosedByScript(index)) NameMapRemove(*unit->GetName(), index);
    IVLCore* core = HostCore();
    if (selected_ == unit) {
        selected_ = nullptr;
        if (core) core->NotifyHost(VL_HOST_SELECTED_CLOSED, 0, 0);
    }
    if (selectedSub_ == unit) selectedSub_ = nullptr;
    if (SUnitClassEntry* cls = GetClass(unit->GetClassIndex())) --cls->liveCount;
    if (unit->RootSlot() != -1) {
        roots_.Remove(unit->RootSlot());
        unit->SetRootSlot(-1);
    }
    // Children it let go of while it closed may be roots now.
    rootsInTableOrder_ = false;
    if (index == uidUnlistedSlot_) uidUnlistedSlot_ = -1;
    uidIndex_.Erase(unit->Uid(), index);
    SetClosedByScript(index, false);
    units_.Remove(index);
    if (core) core->NotifyHost(VL_HOST_UNIT_REMOVED, index, 0);
}

// A unit's destructor may let go of other units, which then wait here too.
void VLUnitFactory::DeleteClosedUnits()
{
    while (!closedUnits_.empty()) {
        deleting_.swap(closedUnits_);
        for (VLUnit* unit : deleting_) delete unit;
        deleting_.clear();
    }
}

void VLUnitFactory::AddRootUnit(VLUnit* unit)
{
    if (unit->GetParent() != -1) return;
    if (!unit->IsActive() && unit->RootSlot() != -1) {
        roots_.Remove(unit->RootSlot());
        unit->SetRootSlot(-1);
        rootsInTableOrder_ = false;
    } else if (unit->IsActive() && unit->RootSlot() == -1) {
        const s32 root = roots_.Allocate();
        roots_.Set(root, unit);
        unit->SetRootSlot(root);
        rootsInTableOrder_ = false;
    }
}

namespace {

// Steps a walk with little work per unit asks ahead.
constexpr int kRebuildLookahead = 8;
constexpr int kEnableLookahead = 2;

} // namespace

// The parent of a unit is the first unit, in chain order, whose Children list
// it. So every listed unit has a parent, also in a loop (units that list each
// other, a unit that lists itself): a loop no unit outside it claims has no
// root, and none of its units starts.
void VLUnitFactory::RebuildRoots()
{
    if (rootsSuppressed_) {
        rootsInTableOrder_ = false;
        return;
    }
    ++rootRebuilds_;
    for (s32 slot = roots_.Head(); slot != -1; slot = roots_.NextOf(slot)) {
        if (VLUnit* unit = roots_.At(slot)) unit->SetRootSlot(-1);
    }
    roots_.Reset();
    std::vector<s32> parentOf(units_.Size(), -1);
    // Each unit is met with little work to do on it: its memory is asked for
    // well ahead.
    VLUnitLookahead ahead(units_, units_.Head(), kRebuildLookahead);
    for (s32 slot = units_.Head(); slot != -1; slot = units_.NextOf(slot)) {
        if (const VLUnit* next = ahead.Step()) next->PrefetchHierarchy();
        VLUnit* unit = units_.At(slot);
        VLUnitRefArray& children = *unit->GetChildren();
        for (int i = 0; i < children.Count(); ++i) {
            const s32 target = children.At(i)->GetTargetIndex();
            if (IsUnitIndexValid(target) && parentOf[target] == -1) parentOf[target] = slot;
        }
    }
    // The parent reference is reached through the unit: the unit is asked for
    // first, its reference when the unit has arrived.
    VLUnitLookahead unitAhead(units_, units_.Head(), 2 * kRebuildLookahead);
    VLUnitLookahead refAhead(units_, units_.Head(), kRebuildLookahead);
    for (s32 slot = units_.Head(); slot != -1; slot = units_.NextOf(slot)) {
        if (const VLUnit* next = unitAhead.Step()) next->PrefetchHierarchy();
        if (const VLUnit* next = refAhead.Step()) next->PrefetchOwnRefs();
        VLUnit* unit = units_.At(slot);
        unit->ParentRef()->SetTargetIndex(parentOf[slot]);
        if (parentOf[slot] != -1) continue;
        const s32 root = roots_.Allocate();
        roots_.Set(root, unit);
        unit->SetRootSlot(root);
    }
    rootsInTableOrder_ = true;
}

// The units a round of the main load's includes, or a script's load,
// appended join the root table as a rebuild would place them, without a walk of the units before
// them: while the table was in unit-table order and no appended unit lists
// one of those, a rebuild would leave them as they are.
void VLUnitFactory::RebuildRootsOfAppended(s32 first, bool rootsWereInOrder)
{
    if (rootsSuppressed_ || !rootsWereInOrder) {
        RebuildRoots();
        return;
    }
    std::unordered_set<s32> appended;
    for (s32 slot = first; slot != -1; slot = units_.NextOf(slot)) appended.insert(slot);
    // The parent of a unit is the first unit, in chain order, whose Children list it.
    std::unordered_map<s32, s32> parentOf;
    for (s32 slot = first; slot != -1; slot = units_.NextOf(slot)) {
        VLUnitRefArray& children = *units_.At(slot)->GetChildren();
        for (int i = 0; i < children.Count(); ++i) {
            const s32 target = children.At(i)->GetTargetIndex();
            if (!IsUnitIndexValid(target)) continue;
            if (appended.count(target) == 0) {
                RebuildRoots();
                return;
            }
            parentOf.emplace(target, slot);
        }
    }
    for (s32 slot = first; slot != -1; slot = units_.NextOf(slot)) {
        VLUnit* unit = units_.At(slot);
        const auto parent = parentOf.find(slot);
        unit->ParentRef()->SetTargetIndex(parent == parentOf.end() ? -1 : parent->second);
        if (parent != parentOf.end()) continue;
        const s32 root = roots_.Allocate();
        roots_.Set(root, unit);
        unit->SetRootSlot(root);
    }
    rootsInTableOrder_ = true;
}

// A script that starts here may rebuild the root table (it makes a unit, or
// gives one a parent), which would end a walk of the table: the roots are
// taken as they stand first, and each one still open and still without a
// parent at its turn starts.
void VLUnitFactory::EnableRoots()
{
    std::vector<std::pair<s32, u64>> roots;
    roots.reserve(static_cast<std::size_t>(roots_.Count()));
    for (s32 slot = roots_.Head(); slot != -1; slot = roots_.NextOf(slot)) {
        if (const VLUnit* unit = roots_.At(slot)) roots.emplace_back(unit->GetIndexValue(), unit->Generation());
    }
    StartRoots(roots);
}

// The roots before the units a round of includes, or a script's load,
// appended have started with the loads before: only a rebuild of the whole table since, which may make
// a root of a unit that never started, leaves them anything to do. The
// appended roots are in root-table order as in unit-table order.
void VLUnitFactory::EnableAppendedRoots(s32 first)
{
    if (rootRebuilds_ != rootsStartedAt_ || !rootsInTableOrder_) {
        EnableRoots();
        return;
    }
    std::vector<std::pair<s32, u64>> roots;
    for (s32 slot = first; slot != -1; slot = units_.NextOf(slot)) {
        const VLUnit* unit = units_.At(slot);
        if (unit->RootSlot() != -1) roots.emplace_back(unit->GetIndexValue(), unit->Generation());
    }
    StartRoots(roots);
}

void VLUnitFactory::StartRoots(const std::vector<std::pair<s32, u64>>& roots)
{
    enablingRoots_ = true;
    rootsStartedAt_ = rootRebuilds_;
    // Starting a great many units takes a while: a program asked to quit
    // leaves the rest inactive.
    for (std::size_t i = 0; i < roots.size() && !VLQuitRequest::IsPending(); ++i) {
        if (i + kEnableLookahead < roots.size()) {
            if (const VLUnit* next = units_.At(roots[i + kEnableLookahead].first)) next->PrefetchState();
        }
        VLUnit* unit = units_.At(roots[i].first);
        if (!unit || unit->Generation() != roots[i].second || unit->GetParent() != -1) continue;
        VLMemoryOwnerScope owner(unit->GetIndex());
        unit->SetParentActive(true);
        unit->UpdateActive();
    }
    enablingRoots_ = false;
}

void VLUnitFactory::DisableAllUnits()
{
    for (VLUnitTablePosition p(&units_); !p.IsEnd(); p.Next()) {
        VLUnit* unit = units_.At(p.Current());
        unit->SetParentActive(false);
        unit->UpdateActive();
    }
}

void VLUnitFactory::CloseRunTimeUnits()
{
    for (VLUnitTablePosition p(&units_); !p.IsEnd(); p.Next()) {
        VLUnit* unit = units_.At(p.Current());
        if ((unit->GetFlags() & (UNIT_RUNTIME | UNIT_KEPT)) == UNIT_RUNTIME) unit->ReleaseTableReference();
    }
    closedByScript_.assign(closedByScript_.size(), false);
}

void VLUnitFactory::UnloadFileUnits(int fileIndex)
{
    for (VLUnitTablePosition p(&units_); !p.IsEnd(); p.Next()) {
        VLUnit* unit = units_.At(p.Current());
        if (unit->VlxIndex() != fileIndex) continue;
        closeMode_ = 1;
        unit->ReleaseTableReference();
        closeMode_ = 0;
    }
    // The main file's entry stays in the file list (the serialiser keeps it),
    // so the files after it keep their places.
    if (fileIndex == 0) return;
    for (s32 slot = units_.Head(); slot != -1; slot = units_.NextOf(slot)) {
        VLUnit* unit = units_.At(slot);
        if (unit->VlxIndex() > fileIndex) unit->SetVlxIndex(unit->VlxIndex() - 1);
    }
}

int VLUnitFactory::CloseUnitsOfFile(int fileIndex)
{
    UnloadFileUnits(fileIndex);
    return 0;
}

bool VLUnitFactory::BeginFileUnload(const std::string& path)
{
    if (!unloadingFile_) {
        unloadingFile_ = true;
        return true;
    }
    queuedUnloads_.push_back(path);
    return false;
}

bool VLUnitFactory::NextFileUnload(std::string* path)
{
    if (queuedUnloads_.empty()) {
        unloadingFile_ = false;
        return false;
    }
    *path = std::move(queuedUnloads_.front());
    queuedUnloads_.pop_front();
    return true;
}

int VLUnitFactory::SelectUnit(int unitIndex)
{
    if (selected_) selected_->OnSelected(false, selectedSub_ ? selectedSub_->GetIndex() : -1);
    VLUnit* sub = units_.At(unitIndex);
    if (!sub) {
        selected_ = selectedSub_ = nullptr;
        return 0;
    }
    VLUnit* owner = units_.At(sub->GetOwnerIndex());
    selectedSub_ = sub;
    selected_ = owner ? owner : sub;
    selected_->OnSelected(true, unitIndex);
    return 0;
}

int VLUnitFactory::GetSelectedUnitIndex() { return selected_ ? selected_->GetIndex() : -1; }

IVLUnitIterator* VLUnitFactory::CreateUnitIterator() { return new VLUnitIterator(&units_); }

IVLUnitIterator* VLUnitFactory::CreateRootIterator() { return new VLUnitIterator(&roots_); }

IVLUnit* VLUnitFactory::GetUnitFromUID(const u64* uid) { return FirstWithUid(*uid); }

// Units join the table's chain at its tail as they are made: of the units
// that bear one UID, the first in chain order is the one made first. The
// index lists them in the order they took the UID, which a change of UID
// reorders.
VLUnit* VLUnitFactory::FirstWithUid(u64 uid) const
{
    VLUnit* first = nullptr;
    const auto consider = [&](s32 slot) {
        VLUnit* unit = units_.At(slot);
        if (unit && unit->Uid() == uid && (!first || unit->Generation() < first->Generation())) first = unit;
    };
    uidIndex_.ForEach(uid, consider);
    // The unit whose record is being read joins the index once it is read.
    consider(uidUnlistedSlot_);
    return first;
}

int VLUnitFactory::FindUnit(const char* name, const char* className, IVLUnit** out)
{
    *out = nullptr;
    if (!name) return VL_NOTFOUND;
    const s32 slot = FindNamed(name, [&](VLUnit* unit) {
        return !unit->IsHidden() && (!className || unit->ClassName() == className);
    });
    if (slot == -1) return VL_NOTFOUND;
    *out = units_.At(slot);
    return 0;
}

bool VLUnitFactory::Matches(VLUnit* unit, const SFindUnit& search)
{
    if (search.mode & FIND_BY_NAME) {
        return !unit->IsHidden() && search.key.name && *unit->GetName() == search.key.name;
    }
    if (search.mode & FIND_BY_CLASS_UID) {
        if (unit->IsHidden()) return false;
        s32 c = unit->GetClassIndex();
        for (int steps = 0; c != -1 && steps <= GetClassCount(); ++steps) {
            const SUnitClassEntry* cls = GetClass(c);
            if (!cls) return false;
            if (cls->uid == search.key.classUid) return true;
            if (!(search.mode & FIND_DERIVED)) return false;
            c = cls->parentIndex;
        }
        return false;
    }
    return unit->GetClassIndex() == search.key.classIndex;
}

int VLUnitFactory::FindFirstUnit(SFindUnit* search, IVLUnit** out)
{
    *out = nullptr;
    if (units_.Count() == 0) return VL_NOTFOUND;
    delete search->position;
    search->position = new VLUnitTablePosition(&units_);
    const int result = FindNextUnit(search, out);
    if (result != 0) {
        delete search->position;
        search->position = nullptr;
    }
    return result;
}

int VLUnitFactory::FindNextUnit(SFindUnit* search, IVLUnit** out)
{
    *out = nullptr;
    if (!(search->mode & (FIND_BY_NAME | FIND_BY_CLASS_UID | FIND_BY_CLASS_INDEX))) return VL_FAILED;
    VLUnitTablePosition* p = search->position;
    if (!p) return VL_NOTFOUND;
    for (; !p->IsEnd(); p->Next()) {
        VLUnit* unit = units_.At(p->Current());
        if (unit && Matches(unit, *search)) {
            p->Next();
            *out = unit;
            return 0;
        }
    }
    return VL_NOTFOUND;
}

int VLUnitFactory::FindClose(SFindUnit* search)
{
    delete search->position;
    search->position = nullptr;
    return 0;
}

IVLUnitRef* VLUnitFactory::CreateUnitRef(int ownerIndex, const u64* attributeUid)
{
    return new (std::nothrow) VLUnitRef(units_.At(ownerIndex), *attributeUid);
}

int VLUnitFactory::AddListener(IVLUnitFactoryListener* listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
    return 0;
}

int VLUnitFactory::RemoveListener(IVLUnitFactoryListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    return 0;
}

int VLUnitFactory::GetScriptState(IVLUnknown* unit, lua_State** state, bool* shared)
{
    lua_State* found = nullptr;
    bool isShared = false;
    const int result = GetUnitScriptState(VLUnit::Of(unit), &found, &isShared);
    if (state) *state = found;
    if (shared) *shared = isShared;
    return result;
}

int VLUnitFactory::GetClassData(int classIndex, lua_State** state)
{
    const SUnitClassEntry* cls = GetClass(classIndex);
    *state = cls ? cls->sharedScriptState : nullptr;
    return *state ? 0 : VL_NOTFOUND;
}

// ---------------------------------------------------------------- serialiser links

int VLUnitFactory::GetUnitVlxIndex(int unitIndex)
{
    const VLUnit* unit = units_.At(unitIndex);
    return unit ? unit->VlxIndex() : -1;
}

std::string VLUnitFactory::GetUnitName(int unitIndex)
{
    VLUnit* unit = units_.At(unitIndex);
    return unit ? *unit->GetName() : std::string();
}

std::string VLUnitFactory::GetUnitClassName(int unitIndex)
{
    const VLUnit* unit = units_.At(unitIndex);
    return unit ? unit->ClassName() : std::string();
}

u64 VLUnitFactory::GetTargetUid(const void* value)
{
    IVLUnitRef* ref = *static_cast<IVLUnitRef* const*>(value);
    return ref && ref->GetTargetIndex() != -1 ? *ref->GetTargetUid() : 0;
}

void VLUnitFactory::SetPending(void* value, u64 uid)
{
    if (IVLUnitRef* ref = *static_cast<IVLUnitRef**>(value)) ref->SetPending(-1, uid);
}

std::size_t VLUnitFactory::GetCount(const void* array)
{
    return static_cast<const VLUnitRefArray*>(array)->refs.size();
}

u64 VLUnitFactory::GetElementUid(const void* array, std::size_t index)
{
    const VLUnitRefArray* a = static_cast<const VLUnitRefArray*>(array);
    return GetTargetUid(&a->refs[index]);
}

bool VLUnitFactory::IsRunTimeTarget(const void* array, std::size_t index)
{
    const VLUnitRefArray* a = static_cast<const VLUnitRefArray*>(array);
    const VLUnit* target = units_.At(a->refs[index]->GetTargetIndex());
    return target && target->IsRunTime();
}

void VLUnitFactory::Clear(void* array) { static_cast<VLUnitRefArray*>(array)->Clear(); }

void VLUnitFactory::AppendPending(void* array, u64 uid)
{
    VLUnitRefArray* a = static_cast<VLUnitRefArray*>(array);
    IVLUnitRef* ref = CreateUnitRef(a->owner ? a->owner->GetIndex() : -1, &a->attributeUid);
    if (!ref) return;
    ref->SetPending(-1, uid);
    a->Add(ref);
}

// ---------------------------------------------------------------- stages and update

void VLUnitFactory::ReleaseAllUnits()
{
    for (VLUnitTablePosition p(&units_); !p.IsEnd(); p.Next()) {
        VLUnit* unit = units_.At(p.Current());
        if (!(unit->GetFlags() & UNIT_SURVIVES_UNLOAD)) unit->ReleaseTableReference();
    }
}

void VLUnitFactory::ResetTables()
{
    for (s32 slot = units_.Head(); slot != -1; slot = units_.NextOf(slot)) units_.At(slot)->SetRootSlot(-1);
    units_.Reset();
    roots_.Reset();
    rootsInTableOrder_ = false;
    nameIndex_.Clear();
    nameHints_.clear();
    uidIndex_.Clear();
    uidUnlistedSlot_ = -1;
    selected_ = selectedSub_ = nullptr;
    closedByScript_.clear();
    for (auto& list : updateLists_) list.clear();
    for (VLUnitRef* ref : pending_) ref->Release();
    pending_.clear();
    pendingPlaces_.clear();
    placeFiles_.clear();
    pendingIncludes_.clear();
    inclusionFiles_.clear();
    includedBy_.clear();
    includer_.clear();
    inclusionCount_ = 0;
}

int VLUnitFactory::Init(int stage)
{
    switch (stage) {
    case 0:
        imageTaking_ = true;
        skipUnchanged_ = enablingRoots_ = copying_ = false;
        check_ = false;
        changingAttribute_ = 0;
        break;
    case 2: {
        loading_ = false;
        rootsSuppressed_ = false;
        loadDepth_ = 0;
        uidList_.clear();
        selected_ = selectedSub_ = nullptr;
        runTimeSerial_ = 0;
        closeMode_ = 0;
        activeCount_ = 0;
        runTimeCount_ = 0;
        changeMode_ = 0;
        if (VLSerialize* serialize = VLSerialize::Instance()) serialize->SetUnitFileLink(this);
        VLValueEncoding::SetUnitRefLink(this);
        if (IVLProperties* properties = HostQuery<IVLProperties>()) {
            VLPropertyDesc desc;
            desc.value = &check_;
            desc.type = VL_PROP_BOOL;
            desc.label = "Check";
            desc.key = "Check";
            desc.category = "Units";
            desc.id = kCheckPropertyId;
            properties->RegisterProperty(&desc);
        }
        for (int i = 0; i < kBuiltinClassCount; ++i) {
            if (g_declarations[i]) g_declarations[i](this);
        }
        builtinClassCount_ = GetClassCount();
        if (IVLLua* lua = ScriptBinding()) lua->RegisterLibrary("VLUnitFactory", this);
        break;
    }
    case 4:
        CallClassEvent("OnClassInit");
        break;
    case 5:
        for (VLUnitTablePosition p(&units_); !p.IsEnd(); p.Next()) units_.At(p.Current())->Resume();
        break;
    default:
        break;
    }
    return 0;
}

int VLUnitFactory::Release(int stage)
{
    switch (stage) {
    case 0:
        for (VLUnitTablePosition p(&units_); !p.IsEnd(); p.Next()) units_.At(p.Current())->Suspend();
        break;
    case 1: {
        IVLCore* core = HostCore();
        if (core && core->IsEditorMode()) {
            skipUnchanged_ = true;
            MarkChangedAttributes();
        }
        rootsSuppressed_ = true;
        DisableAllUnits();
        CloseRunTimeUnits();
        RestoreAllUnits();
        CreateAllClassSharedStates();
        for (VLUnitTablePosition p(&units_); !p.IsEnd(); p.Next()) units_.At(p.Current())->Reset();
        rootsSuppressed_ = false;
        RebuildRoots();
        EnableRoots();
        skipUnchanged_ = false;
        break;
    }
    case 2:
    case 3:
        if (stage == 2) CallClassEvent("OnClassClose");
        rootsSuppressed_ = true;
        DisableAllUnits();
        CloseRunTimeUnits();
        FreeAllClassSharedStates();
        ReleaseAllUnits();
        ResetTables();
        // Before the project's modules, whose classes they may be, unload.
        DeleteClosedUnits();
        ForgetClasses();
        rootsSuppressed_ = false;
        if (stage == 2) listeners_.clear();
        break;
    default:
        break;
    }
    return 0;
}

// Depth first from a root with a stack of its own, each unit at most once a
// frame: neither a deep hierarchy nor a loop among Children lists can exhaust
// the call stack or collect a unit twice.
// A root's active subtree; the flag the walk carries says whether a unit is
// the root itself, which is taken whatever its state.
void VLUnitFactory::Collect(VLUnit* root)
{
    using Step = VLUnitWalk<bool>::Step;
    collectWalk_.Walk(units_, root, true, [this](VLUnit* unit, bool isRoot, bool* childIsRoot) {
        if (!isRoot && !unit->IsActive()) return Step::Skip;
        if (unit->WantsUpdate()) {
            const s32 list = std::min(std::max(unit->UpdateList(), 0), 2);
            updateLists_[list].push_back({unit->GetIndexValue(), unit->HasPrePostUpdate(), unit->Generation()});
        }
        *childIsRoot = false;
        return Step::Descend;
    });
}

void VLUnitFactory::RunPass(std::vector<UpdateEntry>& list, int pass, float dt)
{
    for (UpdateEntry& entry : list) {
        if (pass != 1 && !entry.prePost) continue;
        VLUnit* unit = units_.At(entry.index);
        if (!unit || unit->Generation() != entry.generation) continue;
        if (!unit->IsActive() || !unit->HasFlags(UNIT_UPDATE)) continue;
        unit->AddRef();
        if (pass == 0) {
            unit->PreUpdate(dt);
        } else if (pass == 1) {
            unit->Update(dt);
        } else {
            unit->PostUpdate(dt);
        }
        unit->Release();
        VLUnit* now = units_.At(entry.index);
        if (!now || now->Generation() != entry.generation) entry.index = -1;
    }
}

int VLUnitFactory::Update(float dt)
{
    // The frame starts: no engine code holds a unit from before.
    DeleteClosedUnits();
    for (auto& list : updateLists_) list.clear();
    collectWalk_.Begin(static_cast<std::size_t>(units_.Size()));
    for (s32 slot = roots_.Head(); slot != -1; slot = roots_.NextOf(slot)) {
        if (VLUnit* unit = roots_.At(slot)) Collect(unit);
    }
    for (auto& list : updateLists_) {
        for (int pass = 0; pass < 3; ++pass) RunPass(list, pass, dt);
    }
    return 0;
}

void VLUnitFactory::RemoveCursor(VLUnitCursor* cursor)
{
    cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), cursor), cursors_.end());
}

} // namespace vlx
