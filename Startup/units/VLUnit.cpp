#include "VLUnit.h"
#include <cstddef>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>
#include "DynamicArrayTable.h"
#include "VLAttributeManipulator.h"
#include "VLAttributeRow.h"
#include "VLMemoryOwnerScope.h"
#include "VLScriptEvents.h"
#include "VLUnitCloseWalk.h"
#include "VLUnitFactory.h"
#include "VLUnitRef.h"
#include "VLUnitScriptMethods.h"
#include "VLUnitWatch.h"
#include "vlx/IVLUnitRef.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "core/VLMemoryTracker.h"
#include "core/VLProfiler.h"
#include "core/VLRandom.h"
#include "files/VLSerialize.h"
#include "core/VLTimer.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLLinker.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLRandom.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitLayer.h"
#include "vlx/IVLUnitExternal.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLByteReader.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLChunkHeader.h"

// Attribute values are addressed by their byte offset inside the unit object;
// the unit's members lie outside its virtual base, where the offset is fixed.
#define VL_UNIT_OFFSET(member) VL_ATTRIBUTE_OFFSET(VLUnit, member)

namespace vlx {

const char* const VLUnit::kScriptEvents[6] = {"OnInit", "OnClose", "OnEnable", "OnDisable", "OnUpdate", "OnError"};

namespace {

// Enabling or closing a child touches much of its state: the state of a
// child some places ahead is asked for while the children before it are
// handled, and the next child's own references just before its turn.
constexpr std::size_t kChildLookahead = 2;

void PrefetchChildAhead(const VLUnitFactory& factory, const std::vector<s32>& children, std::size_t i)
{
    if (i + kChildLookahead < children.size()) {
        if (const VLUnit* next = factory.GetUnitObject(children[i + kChildLookahead])) next->PrefetchState();
    }
    if (i + 1 < children.size()) {
        if (const VLUnit* next = factory.GetUnitObject(children[i + 1])) next->PrefetchOwnRefs();
    }
}

// The unit whose parent reference the linker is, when that reference names
// the parent given; null for any other linker.
VLUnit* ChildByParentRef(IVLLinker* linker, VLUnit* parent)
{
    auto* ref = dynamic_cast<VLUnitRef*>(linker);
    if (!ref || ref->GetTargetIndex() != parent->GetIndex()) return nullptr;
    VLUnit* child = VLUnit::Of(ref->GetOwner());
    return child && child->ParentRef() == static_cast<IVLUnitRef*>(ref) ? child : nullptr;
}

void NameChanged(IVLUnknown* target, void* value, int mode)
{
    if (VLUnit* unit = VLUnit::Of(target)) unit->OnNameChanged(static_cast<std::string*>(value), mode);
}

void FlagsChanged(IVLUnknown* target)
{
    if (VLUnit* unit = VLUnit::Of(target)) unit->OnFlagsChanged();
}

void EnabledChanged(IVLUnknown* target)
{
    if (VLUnit* unit = VLUnit::Of(target)) unit->UpdateActive();
}

void ChildrenChanged(IVLUnknown* target, void* value, int mode)
{
    if (VLUnit* unit = VLUnit::Of(target)) unit->OnChildrenChanged(static_cast<VLUnitRefArray*>(value), mode);
}

void ScriptChanged(IVLUnknown* target)
{
    if (VLUnit* unit = VLUnit::Of(target)) unit->OnScriptChanged();
}

void ParentChanged(IVLUnknown* target, void* value, int mode)
{
    if (VLUnit* unit = VLUnit::Of(target)) unit->OnParentChanged(static_cast<IVLUnitRef**>(value), mode);
}

// The file name of the unit's vlx file without directory and extension;
// "Dynamic" for a unit made at run time.
int VlxGetter(IVLUnknown* target, std::string* out)
{
    VLUnit* unit = VLUnit::Of(target);
    out->clear();
    if (!unit) return 0;
    if (unit->IsRunTime()) {
        *out = "Dynamic";
        return 0;
    }
    VLSerialize* serialize = VLSerialize::Instance();
    const VLXFileEntry* entry = serialize ? serialize->GetVLXEntry(unit->VlxIndex()) : nullptr;
    if (!entry) return 0;
    std::string path = entry->path;
    const std::size_t slash = path.rfind('\\');
    if (slash != std::string::npos) path.erase(0, slash + 1);
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos) path.erase(dot);
    *out = path;
    return 0;
}

int MemAllocatedGetter(IVLUnknown* target, std::string* out)
{
    VLUnit* unit = VLUnit::Of(target);
    const std::size_t bytes = unit ? VLMemoryTracker::GetOwnerBytes(unit->GetIndex()) : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1024.0);
    *out = text;
    return 0;
}

struct UnitAttribute {
    const char* name;
    AttributeType type;
    s32 offset;
    AttributeCallback onChanged;
    AttributeValueCallback onChangedValue;
    u8 flags[8]; // listed, scriptVisible, saved, activationGroup, hierarchyLink, reserved, readOnly, notCopied
    u32 count;
    const char* classFilter;
    u64 uid;
    AttributeGetter getter;
};

// OnUpdate's call timed for the profiler. A unit without a script state
// learns it from the call, which looks for the state anyway; while profiling
// it is asked first, so that it leaves no sample: no call then, and -1.
// Apart from Update, which keeps only what its plain call needs.
[[gnu::noinline]] int ProfiledUpdateCall(VLUnit* unit, VLScriptEvents* events, const SScriptArg* args, VLTimer* timer,
                       VLProfiler* profiler)
{
    if (!unit->ScriptState() && !events->HasScriptState(unit)) return -1;
    const double started = timer->GetTime();
    const s32 index = unit->GetIndexValue();
    const int result = events->CallUnitEvent(unit, VLUnit::kScriptEvents[4], 2, args);
    profiler->AddSample(VLProfiler::kUnitScriptUpdate, index, timer->GetTime() - started);
    return result;
}

} // namespace

VLUnit::VLUnit() : unknownFace_(static_cast<IVLUnit*>(this)) {}

VLUnit::~VLUnit()
{
    delete arrayAttributes_;
    if (scriptState_) {
        if (VLUnitFactory* factory = Factory()) factory->CloseUnitScriptState(this);
    }
}

VLUnit* VLUnit::Create() { return new VLUnit(); }

VLUnitFactory* VLUnit::Factory() const { return VLUnitFactory::Instance(); }

VLUnit* VLUnit::Of(IVLUnit* unit)
{
    if (!unit) return nullptr;
    const VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnit* listed = factory ? factory->GetUnitObject(unit->GetIndex()) : nullptr;
    if (listed && static_cast<IVLUnit*>(listed) == unit) return listed;
    return dynamic_cast<VLUnit*>(unit);
}

// The unit behind the object's IVLUnit face is the answer only when it is the object itself.
VLUnit* VLUnit::OfObject(IVLUnknown* object)
{
    VLUnit* unit = Of(QueryInterfaceT<IVLUnit>(object));
    if (unit && static_cast<IVLUnknown*>(static_cast<IVLUnit*>(unit)) == object) return unit;
    return dynamic_cast<VLUnit*>(object);
}

int VLUnit::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Unit";
    infos.description = "Base unit class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnit::Create;
    int classIndex = -1;
    if (factory->RegisterClass(&infos, &classIndex) != 0) return -1;

    const UnitAttribute attributes[] = {
        {"Name", ATTRIBUTE_STRING, VL_UNIT_OFFSET(name_), nullptr, &NameChanged, {1, 1, 1, 0, 0, 0, 0, 1}, 1, nullptr,
         kNameUid, nullptr},
        {"Flags~CloseOnDisable~Visible~EditorVisible~InvisibleWhenStopped~AcceptAllInput~Update", ATTRIBUTE_FLAGS,
         VL_UNIT_OFFSET(flags_), &FlagsChanged, nullptr, {1, 1, 1, 1, 0, 0, 0, 0}, 6, nullptr, kFlagsUid, nullptr},
        {"Enabled", ATTRIBUTE_BOOLEAN, VL_UNIT_OFFSET(enabled_), &EnabledChanged, nullptr, {1, 1, 1, 3, 0, 0, 0, 1}, 1,
         nullptr, kEnabledUid, nullptr},
        {"Children", ATTRIBUTE_ARRAY_UNIT, VL_UNIT_OFFSET(children_), nullptr, &ChildrenChanged,
         {1, 1, 1, 0, 1, 0, 0, 1}, 1, nullptr, kChildrenUid, nullptr},
        {"Script@Lua files|*.lua", ATTRIBUTE_PATH, VL_UNIT_OFFSET(script_), &ScriptChanged, nullptr,
         {1, 1, 1, 0, 0, 0, 0, 0}, 1, nullptr, kScriptUid, nullptr},
        {"Uid", ATTRIBUTE_DATA, VL_UNIT_OFFSET(uid_), nullptr, nullptr, {0, 1, 1, 0, 0, 1, 1, 1}, 8, nullptr, kUidUid,
         nullptr},
        {"Index", ATTRIBUTE_U32, VL_UNIT_OFFSET(index_), nullptr, nullptr, {1, 1, 0, 0, 0, 1, 1, 1}, 1, nullptr,
         kIndexUid, nullptr},
        {"Class", ATTRIBUTE_STRING, VL_UNIT_OFFSET(className_), nullptr, nullptr, {1, 1, 0, 0, 0, 1, 1, 1}, 1, nullptr,
         kClassNameUid, nullptr},
        {"Parent", ATTRIBUTE_UNIT, VL_UNIT_OFFSET(parentRef_), nullptr, &ParentChanged, {1, 1, 0, 0, 1, 1, 0, 0}, 1,
         nullptr, kParentUid, nullptr},
        {"Vlx", ATTRIBUTE_STRING, 0, nullptr, nullptr, {1, 1, 0, 0, 0, 1, 1, 0}, 1, nullptr, kVlxUid, &VlxGetter},
        {"Layer", ATTRIBUTE_UNIT, VL_UNIT_OFFSET(layerRef_), nullptr, nullptr, {1, 1, 1, 0, 0, 0, 0, 0}, 1, "Layer",
         kLayerUid, nullptr},
        {"ParentEnabled", ATTRIBUTE_BOOLEAN, VL_UNIT_OFFSET(active_), nullptr, nullptr, {0, 1, 0, 0, 0, 1, 1, 1}, 1,
         nullptr, kParentEnabledUid, nullptr},
        {"Cameras", ATTRIBUTE_ARRAY_UNIT, VL_UNIT_OFFSET(cameras_), nullptr, nullptr, {1, 1, 1, 0, 0, 0, 0, 0}, 1,
         "Camera", kCamerasUid, nullptr},
        {"EditorFolder", ATTRIBUTE_STRING, VL_UNIT_OFFSET(editorFolder_), nullptr, nullptr, {0, 0, 1, 0, 0, 0, 0, 0}, 1,
         nullptr, kEditorFolderUid, nullptr},
        {"MemAllocated", ATTRIBUTE_STRING, 0, nullptr, nullptr, {1, 1, 0, 0, 0, 1, 1, 0}, 1, nullptr,
         kMemAllocatedUid, &MemAllocatedGetter},
    };
    for (const UnitAttribute& a : attributes) {
        SAttributeInfos infos;
        infos.classIndex = classIndex;
        infos.type = a.type;
        infos.name = a.name;
        infos.offset = a.offset;
        infos.onChanged = a.onChanged;
        infos.onChangedValue = a.onChangedValue;
        infos.listed = a.flags[0];
        infos.scriptVisible = a.flags[1];
        infos.saved = a.flags[2];
        infos.activationGroup = a.flags[3];
        infos.hierarchyLink = a.flags[4];
        infos.reserved = a.flags[5];
        infos.readOnly = a.flags[6];
        infos.notCopied = a.flags[7];
        infos.count = a.count;
        infos.classFilter = a.classFilter;
        infos.uid = a.uid;
        infos.getter = a.getter;
        factory->RegisterAttribute(&infos);
    }
    VLUnitScriptMethods::Register(classIndex);
    return classIndex;
}

// ---------------------------------------------------------------- counting and interfaces

int VLUnit::QueryInterface(const u64* id, void** out)
{
    if (qiGuard_) return VL_NOINTERFACE;
    if (*id == IVLUnit::IID) {
        *out = static_cast<IVLUnit*>(this);
        return 0;
    }
    if (external_) {
        qiGuard_ = true;
        const int result = external_->QueryInterface(id, out);
        qiGuard_ = false;
        if (result == 0) return 0;
    }
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLUnit::ReleaseLast()
{
    if (refCount_ == 0) return 0;
    if (--refCount_ > 0) return static_cast<int>(refCount_);
    if (VLUnitFactory* factory = Factory()) closeJoinsWalk_ = factory->CloseWalk().TakeRelease(this);
    if (active_) SetEnabled(false);
    Close();
    // Engine code below a script call may still hold the unit: the factory
    // deletes it where none can (the next frame, an unload).
    if (VLUnitFactory* factory = Factory()) {
        factory->KeepClosedUnit(this);
    } else {
        delete this;
    }
    return 0;
}

void VLUnit::ReleaseTableReference()
{
    if (tableReferenceReleased_) return;
    tableReferenceReleased_ = true;
    NoteHierarchyChange();
    Release();
}

const u64* VLUnit::GetClassUid()
{
    static const u64 kNone = 0;
    VLUnitFactory* factory = Factory();
    const SUnitClassEntry* cls = factory ? factory->GetClass(classIndex_) : nullptr;
    return cls ? &cls->uid : &kNone;
}

bool VLUnit::IsKindOf(const u64* classUid)
{
    VLUnitFactory* factory = Factory();
    if (!factory) return false;
    // A class's parent was registered before it: the chain ends.
    for (s32 c = classIndex_; c != -1;) {
        const SUnitClassEntry* cls = factory->GetClass(c);
        if (!cls) return false;
        if (cls->uid == *classUid) return true;
        c = cls->parentIndex;
    }
    return false;
}

int VLUnit::AddLinker(IVLLinker* linker)
{
    if (linkers_.Insert(linker)) NoteHierarchyChange();
    return 0;
}

int VLUnit::RemoveLinker(IVLLinker* linker)
{
    if (linkers_.Erase(linker)) NoteHierarchyChange();
    return 0;
}

int VLUnit::SetFlags(u32 flags)
{
    flags_ = flags;
    return OnFlagsChanged();
}

int VLUnit::SetDrawable(bool drawable)
{
    drawable_ = drawable;
    return 0;
}

int VLUnit::SetOwnerIndex(int unitIndex)
{
    ownerIndex_ = unitIndex;
    return 0;
}

int VLUnit::SetRenderList(int list)
{
    renderList_ = list;
    return 0;
}

int VLUnit::SetUpdateList(int list)
{
    updateList_ = list;
    return 0;
}

int VLUnit::Draw()
{
    if (unitExternal_) unitExternal_->OnDraw();
    return 0;
}

int VLUnit::DrawOverlay()
{
    if (editor_) editor_->Draw();
    if (unitExternal_) unitExternal_->DrawOverlay();
    return 0;
}

bool VLUnit::PickEditorHandle(const int* point, IVLUnit* camera, float* distance, bool shapeHit)
{
    if (!editor_) return false;
    editor_->ResetHandle();
    if (!editor_->PickHandle(point, camera)) return false;
    if (!shapeHit && distance) *distance = -1.0f;
    return true;
}

bool VLUnit::Pick(const int* point, float* distance, IVLUnit* camera)
{
    return unitExternal_ ? unitExternal_->HitTest(point, distance, camera) : false;
}

int VLUnit::SetAttributeByName(const std::string* name, const char* text)
{
    VLUnitFactory* factory = Factory();
    const int attribute = factory ? factory->FindAttribute(classIndex_, *name) : -1;
    if (attribute == -1) return VL_FAILED;
    factory->SetAttributeFromText(index_, attribute, 0, text ? text : "", false);
    return 0;
}

int VLUnit::GetParent() { return parentRef_ ? parentRef_->GetTargetIndex() : -1; }

// ---------------------------------------------------------------- scripts

int VLUnit::CallScript(const char* name, int count, const SScriptArg* args, SScriptArg* result)
{
    VLUnitFactory* factory = Factory();
    VLScriptEvents* events = factory ? factory->ScriptEvents() : nullptr;
    if (!events || IsHidden() || !events->HasScriptState(this)) return 0;
    return events->CallUnitFunction(this, name, args ? count : 0, args, result);
}

void VLUnit::RaiseEvent(const char* name) { CallScript(name, 0, nullptr, nullptr); }

void VLUnit::RaiseOnInit()
{
    scriptInitialised_ = true;
    RaiseEvent(kScriptEvents[0]);
}

// The units of a class share its script state before their own "OnInit" and
// after their "OnClose": only a unit whose script heard "OnInit" is told it
// closes, and only once.
void VLUnit::RaiseOnClose()
{
    if (!scriptInitialised_) return;
    scriptInitialised_ = false;
    RaiseEvent(kScriptEvents[1]);
}

int VLUnit::RaiseError(int code)
{
    SScriptArg arg;
    arg.type = SCRIPT_ARG_INTEGER;
    arg.integer = code;
    return CallScript(kScriptEvents[5], 1, &arg, nullptr);
}

int VLUnit::OnScriptChanged()
{
    VLUnitFactory* factory = Factory();
    VLScriptEvents* events = factory ? factory->ScriptEvents() : nullptr;
    if (events && !IsHidden()) {
        const VLUnitWatch watch(this);
        RaiseOnClose();
        if (!watch.IsOpen()) return 0;
        events->CloseUnitScript(this);
        if (active_) {
            events->LoadUnitScript(this);
            if (!watch.IsOpen()) return 0;
            if (!inEnableReplay_) RaiseOnInit();
            if (!watch.IsOpen()) return 0;
        }
    }
    wantsOnUpdate_ = true;
    return 0;
}

// ---------------------------------------------------------------- life

void VLUnit::GenerateUid()
{
    VLLocalTime t;
    if (VLTimer* timer = VLTimer::Instance()) timer->GetLocalTime(&t);
    IVLRandom* random = HostQuery<IVLRandom>();
    if (!random) random = VLRandom::Instance();
    const u64 first = random ? random->Random(100) : 0;
    const u64 second = random ? random->Random(100) : 0;
    u64 u = first;
    u = u * 24 + t.hour;
    u = u * 60 + t.second;
    u = u * 365 + t.dayOfYear;
    u = u * 1000 + t.millisecond;
    u = u * 100 + (static_cast<u32>(t.year - 2004u) % 100u);
    u = u * 60 + t.minute;
    u = u * 100 + second;
    uid_ = u;
}

int VLUnit::Init()
{
    VLUnitFactory* factory = Factory();
    IVLCore* core = HostCore();
    name_.clear();
    flags_ = UNIT_VISIBLE | UNIT_UPDATE;
    if (core && core->IsEditorMode()) flags_ |= UNIT_EDITOR_VISIBLE;
    NoteHierarchyChange();
    active_ = false;
    parentActive_ = false;
    enabled_ = true;
    parentRef_ = factory->CreateUnitRef(index_, &kParentUid);
    layerRef_ = factory->CreateUnitRef(index_, &kLayerUid);
    drawable_ = false;
    ownerIndex_ = -1;
    renderList_ = 2;
    drawIndex_ = -1;
    qiGuard_ = reenablePending_ = inEnableReplay_ = disabling_ = updateHooked_ = scriptInitialised_ = false;
    layerFaceKnown_ = false;
    updateList_ = 1;
    wantsOnUpdate_ = true;
    const SUnitClassEntry* cls = factory->GetClass(classIndex_);
    className_ = cls ? cls->name : std::string();
    children_.Bind(this, kChildrenUid);
    cameras_.Bind(this, kCamerasUid);
    return 0;
}

void VLUnit::CreateDynamicValues()
{
    VLUnitFactory* factory = Factory();
    SUnitClassEntry* cls = factory ? factory->GetClass(classIndex_) : nullptr;
    if (!cls) return;
    VLMemoryOwnerScope owner(index_);
    for (std::size_t i = dynamicValues_.size(); i < cls->dynamicAttributes.size(); ++i) {
        SAttributeEntry* entry = &cls->attributes[cls->dynamicAttributes[i]];
        std::unique_ptr<VLAttributeManipulator> m = VLAttributeManipulator::Make(index_, entry);
        dynamicValues_.push_back(m ? m->CreateValue() : nullptr);
    }
}

void VLUnit::DeleteDynamicValues()
{
    VLUnitFactory* factory = Factory();
    SUnitClassEntry* cls = factory ? factory->GetClass(classIndex_) : nullptr;
    for (std::size_t i = 0; i < dynamicValues_.size(); ++i) {
        if (!cls || i >= cls->dynamicAttributes.size() || !dynamicValues_[i]) continue;
        SAttributeEntry* entry = &cls->attributes[cls->dynamicAttributes[i]];
        if (std::unique_ptr<VLAttributeManipulator> m = VLAttributeManipulator::Make(index_, entry)) {
            m->FreeClone(dynamicValues_[i]);
        }
    }
    dynamicValues_.clear();
    dynamicValuesDeleted_ = true;
}

int VLUnit::BindExternal()
{
    unitExternal_ = nullptr;
    if (!external_) return 0;
    unitExternal_ = QueryInterfaceT<IVLUnitExternal>(external_);
    if (unitExternal_) updateHooked_ = true;
    return 0;
}

int VLUnit::SetEnabled(bool enabled)
{
    if (enabled != enabled_) NoteHierarchyChange();
    enabled_ = enabled;
    return UpdateActive();
}

// While a re-enable requested during "OnDisable" waits, the deactivation's
// own replay of the Enabled callback must not bring the unit back early. A
// unit that let go of its place in the table is closing: it does not become
// active again while a caller still holds it.
int VLUnit::UpdateActive() { return TakeActiveChange() ? ApplyActiveState() : 0; }

bool VLUnit::TakeActiveChange()
{
    if (reenablePending_) return false;
    const bool now = enabled_ && parentActive_ && !tableReferenceReleased_;
    if (now == active_) return false;
    active_ = now;
    NoteHierarchyChange();
    return true;
}

const std::size_t VLUnit::kCollectBytes = static_cast<std::size_t>(VL_UNIT_OFFSET(cameras_)) + sizeof(VLUnitRefArray);

void VLUnit::PrefetchCollectRefs() const
{
    PrefetchBytes(layerRef_, sizeof(VLUnitRef));
    __builtin_prefetch(static_cast<const IVLUnit*>(this));
}

// What a subclass adds lies after the unit's own fields; the unit's fields
// past the hot ones (names, scripts, files) are not read by a draw.
void VLUnit::PrefetchForDraw() const
{
    constexpr std::size_t kDrawBytes = 1024;
    PrefetchBytes(this, kCollectBytes);
    PrefetchBytes(reinterpret_cast<const char*>(this) + sizeof(VLUnit), kDrawBytes - sizeof(VLUnit));
}

void VLUnit::PrefetchOwnRefs() const
{
    PrefetchBytes(parentRef_, sizeof(VLUnitRef));
    PrefetchBytes(layerRef_, sizeof(VLUnitRef));
}

std::vector<s32> VLUnit::ChildIndexes() const
{
    std::vector<s32> indexes;
    indexes.reserve(children_.refs.size());
    for (int i = 0; i < children_.Count(); ++i) {
        children_.PrefetchAfter(i);
        indexes.push_back(children_.At(i)->GetTargetIndex());
    }
    return indexes;
}

struct VLUnit::ActiveSwitch {
    enum Stage { kChildren, kAgain, kEnded };

    ActiveSwitch(VLUnit* switching, bool active) : unit(switching), becameActive(active), watch(switching) {}

    VLUnit* unit;
    bool becameActive;
    // Each script event and change callback on the way may close the unit
    // (a script that disables a unit that closes on its deactivation).
    VLUnitWatch watch;
    std::vector<s32> children;
    std::size_t next = 0;
    // Switching its children, waiting for its switch started anew, or ended.
    Stage stage = kChildren;
    int result = 0;
};

// Each unit starts its switch, its children switch one after the other, each
// with its own subtree first, then the unit raises its own events and ends
// its switch: the order of a walk by recursion, with a stack of its own.
int VLUnit::ApplyActiveState()
{
    std::vector<ActiveSwitch> walk;
    JoinSwitch(&walk);
    for (;;) {
        ActiveSwitch& top = walk.back();
        if (top.stage == ActiveSwitch::kChildren) {
            if (VLUnit* child = top.unit->NextChildToSwitch(&top)) {
                child->JoinSwitch(&walk);
                continue;
            }
            bool again = false;
            top.result = top.unit->SwitchOwnState(&again);
            if (again) {
                top.stage = ActiveSwitch::kAgain;
                top.unit->JoinSwitch(&walk);
                continue;
            }
            top.stage = ActiveSwitch::kEnded;
        }
        const int result = top.unit->EndSwitch(top.becameActive, top.result);
        walk.pop_back();
        if (walk.empty()) return result;
        ActiveSwitch& below = walk.back();
        if (below.stage == ActiveSwitch::kAgain) {
            below.result = result;
            below.stage = ActiveSwitch::kEnded;
        } else if (!below.watch.IsOpen()) {
            below.result = 0;
            below.stage = ActiveSwitch::kEnded;
        }
    }
}

void VLUnit::JoinSwitch(std::vector<ActiveSwitch>* walk)
{
    const bool becameActive = active_;
    StartSwitch();
    walk->emplace_back(this, becameActive);
    ActiveSwitch& at = walk->back();
    if (disabling_ && active_) {
        NoteHierarchyChange();
        active_ = false;
        reenablePending_ = true;
        Factory()->enabledWhileDisabling = true;
        at.stage = ActiveSwitch::kEnded;
        return;
    }
    at.children = ChildIndexes();
}

VLUnit* VLUnit::NextChildToSwitch(ActiveSwitch* at)
{
    VLUnitFactory* factory = Factory();
    while (at->next < at->children.size()) {
        const std::size_t i = at->next++;
        PrefetchChildAhead(*factory, at->children, i);
        VLUnit* child = factory->GetUnitObject(at->children[i]);
        // A unit listed by several units, or back up a loop, is switched
        // by its parent alone.
        if (!child || child == this || child->GetParent() != index_) continue;
        child->SetParentActive(active_);
        if (child->TakeActiveChange()) return child;
    }
    return nullptr;
}

int VLUnit::SwitchOwnState(bool* again)
{
    VLUnitFactory* factory = Factory();
    const VLUnitWatch watch(this);
    if (active_) {
        factory->ChangeActiveCount(1);
        inEnableReplay_ = true;
        factory->ReplayAttributeCallbacks(this, false);
        if (!watch.IsOpen()) return 0;
        inEnableReplay_ = false;
        // The module object may raise an event of its own (a movie starts).
        if (unitExternal_) unitExternal_->OnEnabledChanged(true);
        if (!watch.IsOpen()) return 0;
        RaiseOnInit();
        if (!watch.IsOpen()) return 0;
        RaiseEvent(kScriptEvents[2]);
        if (!watch.IsOpen()) return 0;
    } else {
        factory->ChangeActiveCount(-1);
        disabling_ = true;
        RaiseEvent(kScriptEvents[3]);
        if (!watch.IsOpen()) return 0;
        disabling_ = false;
        // The module object may raise an event of its own (a movie ends).
        if (unitExternal_) unitExternal_->OnEnabledChanged(false);
        if (!watch.IsOpen()) return 0;
        drawIndex_ = -1;
        factory->ReplayAttributeCallbacks(this, true);
        if (!watch.IsOpen()) return 0;
        if ((flags_ & UNIT_CLOSE_ON_DISABLE) && !reenablePending_) {
            const std::string name = name_;
            factory->enabledWhileDisabling = false;
            ReleaseTableReference();
            if (factory->enabledWhileDisabling) {
                if (IVLLog* log = HostQuery<IVLLog>()) {
                    const std::string text = "Try to enable a closed unit (" + name +
                                             "). The unit has been closed because of the CloseOnDisable flag.";
                    log->Write(text.c_str(), VL_LOG_ERROR, 0);
                }
            }
            return 0;
        }
        if (reenablePending_) {
            NoteHierarchyChange();
            active_ = true;
            reenablePending_ = false;
            *again = true;
            return 0;
        }
    }
    NotifyHostChanged();
    factory->AddRootUnit(this);
    return 0;
}

void VLUnit::ReleaseRef(IVLUnitRef** ref)
{
    if (!*ref) return;
    (*ref)->SetOwner(nullptr, (*ref)->GetAttributeUid());
    (*ref)->Release();
    *ref = nullptr;
}

// A close the release by a parent's close walk started leaves the unit's
// children and the rest of its close to that walk; any other close ends
// before it returns.
int VLUnit::Close()
{
    const bool joinsWalk = closeJoinsWalk_;
    closeJoinsWalk_ = false;
    if (closed_) return 0;
    closed_ = true;
    NoteHierarchyChange();
    editor_.reset();
    VLUnitCloseWalk::Frame frame{this, ChildIndexes(), {}};
    // The references leave the array together, released at the end with the
    // rest: each closing child would otherwise take its own out of the front
    // of the array, shifting all the others each time.
    frame.childRefs.swap(children_.refs);
    for (IVLUnitRef* ref : frame.childRefs) ref->SetArray(nullptr, 0);
    VLUnitFactory* factory = Factory();
    if (!factory) {
        EndClose(&frame.childRefs);
        return 0;
    }
    VLUnitCloseWalk& walk = factory->CloseWalk();
    const std::size_t base = walk.Depth();
    walk.Push(std::move(frame));
    if (!joinsWalk) walk.Run(base);
    return 0;
}

// The list may move once the child's release starts: what the step needs of
// it is read first. A child closed meanwhile (by a script an earlier child's
// close ran) has cut its reference: its index may belong to a new unit by now,
// which is no child and is passed by.
void VLUnit::CloseChild(const std::vector<s32>& children, const VLUnitRefList& childRefs, std::size_t i)
{
    VLUnitFactory* factory = Factory();
    PrefetchChildAhead(*factory, children, i);
    if (childRefs[i]->GetTargetIndex() != children[i]) return;
    VLUnit* child = factory->GetUnitObject(children[i]);
    if (!child || child == this) return;
    if (factory->GetCloseMode() == 1 && child->VlxIndex() != vlxIndex_) {
        const bool guard = factory->hierarchyGuard;
        factory->hierarchyGuard = true;
        child->SetParent(-1);
        factory->hierarchyGuard = guard;
        return;
    }
    factory->CloseWalk().ReleaseChild(child);
}

void VLUnit::EndClose(VLUnitRefList* childRefs)
{
    VLUnitFactory* factory = Factory();
    while (IVLLinker* linker = linkers_.Take()) {
        linker->OnTargetClosed(this);
    }
    children_.Bind(nullptr, kChildrenUid);
    children_.Clear();
    for (auto ref = childRefs->rbegin(); ref != childRefs->rend(); ++ref) {
        (*ref)->SetOwner(nullptr, &children_.attributeUid);
        (*ref)->Release();
    }
    childRefs->clear();
    cameras_.Bind(nullptr, kCamerasUid);
    cameras_.Clear();
    RaiseOnClose();
    if (factory && factory->ScriptEvents()) factory->ScriptEvents()->CloseUnitScript(this);
    if (external_) {
        external_->Detach();
        external_->Release();
        external_ = nullptr;
    }
    unitExternal_ = nullptr;
    ReleaseRef(&layerRef_);
    ReleaseRef(&parentRef_);
    DeleteDynamicValues();
    FreeArrayAttributes();
    delete arrayAttributes_;
    arrayAttributes_ = nullptr;
    std::vector<u8>().swap(unitImage_);
    if (factory) factory->RemoveUnit(this);
    AfterClose();
}

int VLUnit::Reset()
{
    qiGuard_ = false;
    drawIndex_ = -1;
    if (reenablePending_) NoteHierarchyChange();
    reenablePending_ = false;
    disabling_ = false;
    wantsOnUpdate_ = true;
    if (unitExternal_) unitExternal_->OnReset();
    return 0;
}

int VLUnit::Resume()
{
    if (unitExternal_) unitExternal_->OnResume();
    return 0;
}

int VLUnit::Suspend()
{
    if (unitExternal_) unitExternal_->OnSuspend();
    return 0;
}

int VLUnit::OnLoaded() { return unitExternal_ ? unitExternal_->OnLoaded() : 0; }

int VLUnit::OnSaved() { return unitExternal_ ? unitExternal_->OnSaved() : 0; }

int VLUnit::OnCopied(IVLUnit* source) { return unitExternal_ ? unitExternal_->OnCopied(source) : 0; }

int VLUnit::OnSelected(bool selected, int unitIndex)
{
    return unitExternal_ ? unitExternal_->OnSelected(selected, unitIndex) : 0;
}

int VLUnit::OnOwnedUnitModified(int unitIndex)
{
    return unitExternal_ ? unitExternal_->OnOwnedUnitModified(unitIndex) : 0;
}

int VLUnit::OnReferenceChanged(VLUnitRef* ref) { return unitExternal_ ? unitExternal_->OnReferenceChanged(ref) : 0; }

int VLUnit::OnReferenceCut(VLUnitRef* ref) { return unitExternal_ ? unitExternal_->OnReferenceCut(ref) : 0; }

int VLUnit::PreUpdate(float)
{
    if (unitExternal_) unitExternal_->PreUpdate();
    return 0;
}

int VLUnit::PostUpdate(float dt)
{
    if (unitExternal_) unitExternal_->PostUpdate(dt);
    return 0;
}

int VLUnit::Update(float dt)
{
    // A unit closed by an earlier step of the same update (an emitter's
    // start-time steps) hears no more of it.
    if (!active_ || !wantsOnUpdate_ || IsClosing()) return 0;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLScriptEvents* events = factory ? factory->ScriptEvents() : nullptr;
    if (!events || IsHidden()) {
        wantsOnUpdate_ = false;
        return 0;
    }
    VLCore* core = VLCore::Instance();
    SScriptArg args[2];
    args[0].type = SCRIPT_ARG_FLOAT;
    args[0].number = dt;
    args[1].type = SCRIPT_ARG_FLOAT;
    args[1].number = core ? core->GetFrameTimeValue() : 0.0f;
    // The timer and the profiler are looked for only while profiling.
    if (core && core->IsProfiling()) {
        VLTimer* timer = VLTimer::Instance();
        VLProfiler* profiler = VLProfiler::Instance();
        if (timer && profiler) {
            wantsOnUpdate_ = ProfiledUpdateCall(this, events, args, timer, profiler) == 0;
            return 0;
        }
    }
    wantsOnUpdate_ = events->CallUnitEvent(this, kScriptEvents[4], 2, args) == 0;
    return 0;
}

bool VLUnit::IsVisible()
{
    if (!active_) return false;
    IVLCore* core = HostCore();
    const bool editor = core && core->IsEditorMode();
    if (!(flags_ & UNIT_VISIBLE) && !(editor && (flags_ & UNIT_EDITOR_VISIBLE))) return false;
    if ((flags_ & UNIT_INVISIBLE_WHEN_STOPPED) && core && core->IsStopped()) return false;
    return !(flags_ & UNIT_DRAWN_ELSEWHERE);
}

bool VLUnit::ShouldRender(bool* visible)
{
    *visible = IsVisible();
    if (!*visible || !drawable_) return false;
    bool hidden = false;
    if (unitExternal_) unitExternal_->IsHidden(&hidden);
    return !hidden;
}

int VLUnit::LayerIndex() const { return layerRef_ ? layerRef_->GetTargetIndex() : -1; }

// A closed unit answers no interface of its class any more: it is asked each time.
IVLUnitLayer* VLUnit::LayerFace()
{
    if (closed_) return QueryInterfaceT<IVLUnitLayer>(this);
    if (!layerFaceKnown_) {
        layerFace_ = QueryInterfaceT<IVLUnitLayer>(this);
        layerFaceKnown_ = true;
    }
    return layerFace_;
}

IVLSceneManager* VLUnit::RenderScene() { return s_renderScene ? s_renderScene : HostQuery<IVLSceneManager>(); }

int VLUnit::SubmitForRender(bool* keepGoing, int layerIndex)
{
    if (!ShouldRender(keepGoing)) return 0;
    if (const int own = LayerIndex(); own != -1) layerIndex = own;
    VLUnitFactory* factory = Factory();
    VLUnit* layerUnit = layerIndex != -1 && factory ? factory->GetUnitObject(layerIndex) : nullptr;
    if (IVLUnitLayer* layer = layerUnit ? layerUnit->LayerFace() : nullptr) {
        layer->AddUnit(this);
        return 0;
    }
    if (IVLSceneManager* scene = RenderScene()) scene->AddUnitToLayer(this);
    return 0;
}

void VLUnit::AfterDraw()
{
    if (unitExternal_) unitExternal_->Render();
}

int VLUnit::SetModified()
{
    if (!IsRunTime()) {
        VLSerialize* serialize = VLSerialize::Instance();
        if (VLXFileEntry* entry = serialize ? serialize->GetVLXEntry(vlxIndex_) : nullptr) entry->modified = true;
    }
    VLUnitFactory* factory = Factory();
    if (VLUnit* owner = factory ? factory->GetUnitObject(ownerIndex_) : nullptr) owner->OnOwnedUnitModified(index_);
    return 0;
}

// ---------------------------------------------------------------- hierarchy

// The walk up from the unit takes turns with a walk down from the unit named,
// over the units whose parent reference is one of its linkers, a linker a
// turn: the first walk to end answers, so that the question costs what the
// smaller side holds, the chain above the unit or the subtree below the other.
// A unit has one parent, so the walk down meets each unit once, but for the
// unit it starts from, met again round a loop, which it passes by.
bool VLUnit::IsAncestor(int unitIndex)
{
    VLUnitFactory* factory = Factory();
    VLUnit* top = factory->GetUnitObject(unitIndex);
    VLUnit* up = factory->GetUnitObject(GetParent());
    if (!top || !up) return false;
    std::vector<VLUnit*> below{top};
    std::size_t at = 0;
    std::size_t slot = 0;
    for (int steps = 0;; ++steps) {
        if (!up || steps > factory->Units().Count()) return false;
        if (up == top) return true;
        up = factory->GetUnitObject(up->GetParent());
        while (at < below.size() && slot == below[at]->linkers_.SlotCount()) {
            ++at;
            slot = 0;
        }
        if (at == below.size()) return false;
        VLUnit* child = ChildByParentRef(below[at]->linkers_.SlotAt(slot++), below[at]);
        if (child == this) return true;
        if (child && child != top) below.push_back(child);
    }
}

// A new parent that does not exist or is the unit itself is refused; a new
// parent from the unit's own subtree first leaves that subtree, so that no
// loop forms.
int VLUnit::ReParent(int newParentIndex, int oldParentIndex, bool useGiven)
{
    VLUnitFactory* factory = Factory();
    if (!useGiven) oldParentIndex = GetParent();
    if (newParentIndex == oldParentIndex) return 0;
    VLUnit* newParent = factory->GetUnitObject(newParentIndex);
    if (newParentIndex != -1 && (!newParent || newParent == this)) return VL_BADARGUMENT;
    // No Children list names a unit that no reference names (a new copy),
    // nor is it anyone's parent: only its own place among the roots changes.
    const bool named = !linkers_.Empty();
    // The new parent leaves this unit's subtree for the top, where nothing
    // above it is switched off; it switches once this unit hangs below it.
    // A unit no reference names has no subtree: the new parent's ancestors,
    // however many, need not be walked.
    std::optional<VLUnitWatch> topped;
    if (newParent && named && newParent->IsAncestor(index_)) {
        RemoveDescendant(newParentIndex);
        newParent->ParentRef()->SetTargetIndex(-1);
        newParent->SetParentActive(true);
        topped.emplace(newParent);
        newParent->OnReparented();
    }
    if (VLUnit* oldParent = factory->GetUnitObject(oldParentIndex)) oldParent->RemoveChild(index_);
    parentRef_->SetTargetIndex(newParentIndex);
    if (newParent) {
        // A list that names the unit is one of its references: without any,
        // the parent's list, however long, need not be searched.
        bool listed = false;
        if (named) {
            for (IVLUnitRef* ref : newParent->GetChildren()->refs) listed = listed || ref->GetTargetIndex() == index_;
        }
        if (!listed) {
            if (IVLUnitRef* ref = factory->CreateUnitRef(newParentIndex, &kChildrenUid)) {
                ref->SetTargetIndex(index_);
                newParent->GetChildren()->Add(ref);
            }
        }
    }
    OnReparented();
    if (newParent && !named && !topped) {
        factory->RebuildRootsAfterAdopting(this);
    } else if (!newParent && linkers_.Empty()) {
        factory->RebuildRootsAfterLeaving(this);
    } else {
        std::vector<VLUnit*> touched{this};
        if (topped && topped->IsOpen()) touched.push_back(newParent);
        factory->RebuildRootsAfterListing(touched);
    }
    SetParentActive(newParent ? newParent->IsActive() : true);
    UpdateActive();
    if (topped && topped->IsOpen() && !newParent->IsClosing()) newParent->UpdateActive();
    return 0;
}

// Searched from both ends at once: children leaving last to first are found
// as soon as those leaving first to last.
int VLUnit::RemoveChild(int unitIndex)
{
    for (int front = 0, back = children_.Count() - 1; front <= back; ++front, --back) {
        const int i = children_.At(front)->GetTargetIndex() == unitIndex ? front : back;
        if (children_.At(i)->GetTargetIndex() != unitIndex) continue;
        VLUnitFactory* factory = Factory();
        VLUnit* child = factory->GetUnitObject(unitIndex);
        const bool runTime = child && child->IsRunTime();
        children_.RemoveAt(i);
        if (!runTime) factory->CommitAttribute(this, kChildrenUid);
        return 0;
    }
    return VL_NOTFOUND;
}

int VLUnit::RemoveDescendant(int unitIndex)
{
    // Breadth first over a snapshot, each unit once, so that a damaged
    // hierarchy with a loop still ends.
    VLUnitFactory* factory = Factory();
    std::vector<VLUnit*> queue{this};
    std::set<VLUnit*> seen{this};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (queue[i]->RemoveChild(unitIndex) == 0) return 0;
        for (IVLUnitRef* ref : queue[i]->children_.refs) {
            VLUnit* child = factory->GetUnitObject(ref->GetTargetIndex());
            if (child && seen.insert(child).second) queue.push_back(child);
        }
    }
    return VL_NOTFOUND;
}

bool VLUnit::IsChildrenEntry(const SAttributeEntry& entry)
{
    return entry.uid == kChildrenUid && entry.kind == ATTRIBUTE_IN_UNIT && entry.onChangedValue == &ChildrenChanged;
}

int VLUnit::CountListingParents(VLUnit** lister) const
{
    int count = 0;
    *lister = nullptr;
    linkers_.ForEach([&](IVLLinker* linker) {
        auto* ref = dynamic_cast<VLUnitRef*>(linker);
        VLUnit* parent = ref ? ref->ListingParent() : nullptr;
        if (!parent || count == 2) return;
        if (count++ == 0) *lister = parent;
    });
    return count;
}

int VLUnit::OnParentChanged(IVLUnitRef** newParent, int)
{
    VLUnitFactory* factory = Factory();
    if (factory->hierarchyGuard || !newParent || !*newParent) return 0;
    return ReParent((*newParent)->GetTargetIndex(), GetParent(), true);
}

// A new Children list: units that are missing, listed twice or the unit
// itself are dropped; a unit taken from another parent leaves that parent.
int VLUnit::OnChildrenChanged(VLUnitRefArray* newChildren, int)
{
    VLUnitFactory* factory = Factory();
    if (factory->hierarchyGuard || !newChildren) return 0;
    factory->hierarchyGuard = true;
    VLUnitRefArray fresh;
    fresh.Bind(this, kChildrenUid);
    std::set<s32> kept;
    for (IVLUnitRef* element : newChildren->refs) {
        const s32 target = element->GetTargetIndex();
        VLUnit* child = factory->GetUnitObject(target);
        if (!child || child == this || !kept.insert(target).second) continue;
        if (child->GetParent() != index_) {
            if (VLUnit* other = factory->GetUnitObject(child->GetParent())) {
                VLUnitRefArray& siblings = *other->GetChildren();
                for (int i = 0; i < siblings.Count(); ++i) {
                    if (siblings.At(i)->GetTargetIndex() != target) continue;
                    siblings.RemoveAt(i);
                    break;
                }
                factory->CommitChangingAttribute(other, factory->FindAttributeByUid(other->GetClassIndex(), kChildrenUid));
            }
            child->ParentRef()->SetTargetIndex(index_);
        }
        if (IVLUnitRef* copy = element->Clone()) fresh.Add(copy);
    }
    // A former child may close while the new ones switch (their scripts run).
    std::vector<std::pair<VLUnit*, VLUnitWatch>> former;
    for (IVLUnitRef* ref : children_.refs) {
        VLUnit* child = factory->GetUnitObject(ref->GetTargetIndex());
        if (child && !kept.count(child->GetIndex())) {
            child->ParentRef()->SetTargetIndex(-1);
            former.emplace_back(child, VLUnitWatch(child));
        }
    }
    children_.Clear();
    for (IVLUnitRef* ref : fresh.refs) children_.Add(ref);
    fresh.refs.clear();
    // A unit listed below itself leaves its parent for the top, where
    // nothing above it is switched off.
    if (RemoveDescendant(index_) == 0) {
        parentRef_->SetTargetIndex(-1);
        SetParentActive(true);
        UpdateActive();
    }
    // A child's script may close this unit: the children it had left close
    // with it, and switch no further.
    for (s32 childIndex : ChildIndexes()) {
        if (IsClosing()) break;
        if (VLUnit* child = factory->GetUnitObject(childIndex)) {
            child->SetParentActive(active_);
            child->UpdateActive();
        }
    }
    for (const auto& [child, watch] : former) {
        if (!watch.IsOpen()) continue;
        child->SetParentActive(true);
        child->UpdateActive();
    }
    // Only the units of the two lists, and this unit, may have changed parent.
    std::vector<VLUnit*> touched{this};
    for (s32 childIndex : ChildIndexes()) {
        if (VLUnit* child = factory->GetUnitObject(childIndex)) touched.push_back(child);
    }
    for (const auto& [child, watch] : former) {
        if (watch.IsOpen()) touched.push_back(child);
    }
    factory->RebuildRootsAfterListing(touched);
    factory->hierarchyGuard = false;
    return 0;
}

int VLUnit::OnNameChanged(std::string* newName, int)
{
    if (!newName) return 0;
    if (VLUnitFactory* factory = Factory()) factory->OnUnitRenamed(this, name_, *newName);
    name_ = *newName;
    return 0;
}

// ---------------------------------------------------------------- records

int VLUnit::Save()
{
    VLSerialize* serialize = VLSerialize::Instance();
    const bool binary = !serialize->IsXML();
    if (binary) {
        serialize->BeginChunk();
        VLByteWriter header;
        VLChunkHeader{2, 0x20001, 0, 0}.Encode(&header);
        serialize->Write(header.Data(), header.Size());
    }
    int result = Factory()->SaveUnitRecord(this);
    if (binary) {
        VLByteWriter block;
        WriteArrayAttributes(&block);
        const int written = serialize->Write(block.Data(), block.Size());
        const int ended = serialize->EndChunk();
        if (result == 0) result = written != 0 ? written : ended;
    }
    return result;
}

int VLUnit::Load()
{
    VLSerialize* serialize = VLSerialize::Instance();
    const bool binary = !serialize->IsXML();
    u32 version = 0x20001;
    if (binary) {
        int result = serialize->NextChunk(false, index_ - 1);
        if (result == 0) result = serialize->ReadChunkHeader(2, 0x20001, &version);
        if (result != 0) return result;
    }
    const u32 stateBits = flags_ & 0xFFFF0000u;
    const int result = Factory()->LoadUnitRecord(this, version);
    flags_ = (flags_ & 0xFFFFu) | stateBits;
    if (version <= 0x10003) flags_ |= UNIT_UPDATE;
    if (binary && version > 0x20000) {
        // The block takes only the bytes its records use: what follows them is
        // left for the chunk check to report.
        VLByteReader in = serialize->PeekReader();
        ReadArrayAttributes(&in);
        // A record of the unit's external object cut short reads into this
        // block as its own end; the block is then what comes up short.
        if (in.Failed())
            serialize->ReportDamage("the data of unit " + name_ + " ends before its array attributes");
        serialize->SkipBytes(static_cast<u32>(in.Position()));
    }
    return result;
}

// ---------------------------------------------------------------- dynamic array attributes

int VLUnit::AddDynamicArrayAttribute(const std::string& name, s32 type, s32 count, DynamicArrayChanged onChange,
                                     void* user)
{
    if (!arrayAttributes_) arrayAttributes_ = new DynamicArrayTable();
    return arrayAttributes_->Add(name, type, count, onChange, user);
}

void VLUnit::RemoveDynamicArrayAttribute(int index)
{
    if (arrayAttributes_) arrayAttributes_->Remove(index);
}

void VLUnit::FreeArrayAttributes()
{
    if (!arrayAttributes_) return;
    for (int i = arrayAttributes_->Size() - 1; i >= 0; --i) arrayAttributes_->Remove(i);
}

void VLUnit::WriteArrayAttributes(VLByteWriter* out)
{
    out->WriteU32(arrayAttributes_ ? static_cast<u32>(arrayAttributes_->Count()) : 0);
    out->WriteU32(0);
    if (!arrayAttributes_) return;
    for (int i = 0; i < arrayAttributes_->Size(); ++i) {
        const DynamicArrayAttribute* entry = arrayAttributes_->At(i);
        if (!entry) continue;
        out->WriteU32(static_cast<u32>(entry->type));
        out->WriteU32(static_cast<u32>(entry->elements.size()));
        out->WriteU32(static_cast<u32>(entry->name.size()));
        out->WriteU32(0);
        out->WriteBytes(entry->name.data(), entry->name.size());
        for (u32 value : entry->elements) out->WriteU32(value);
    }
}

// The stored records overlay the attributes the unit's class has just made
// again: same name, type and element count, or they are dropped.
void VLUnit::ReadArrayAttributes(VLByteReader* in)
{
    struct Stored {
        std::string name;
        s32 type;
        std::vector<u32> elements;
    };
    std::vector<Stored> stored;
    const u32 count = in->ReadU32();
    in->ReadU32();
    for (u32 i = 0; i < count && !in->Failed(); ++i) {
        Stored record;
        record.type = in->ReadS32();
        const u32 elements = in->ReadU32();
        const u32 nameLength = in->ReadU32();
        in->ReadU32();
        // A record longer than what is left fails the block, as a cut one does.
        if (!in->Failed() && (nameLength > in->Remaining() || elements > (in->Remaining() - nameLength) / 4))
            in->Skip(in->Remaining() + 1);
        if (in->Failed()) break;
        in->ReadString(&record.name, nameLength);
        record.name = record.name.c_str();
        record.elements.resize(elements);
        for (u32& value : record.elements) value = in->ReadU32();
        if (in->Failed()) break;
        stored.push_back(std::move(record));
    }
    PrepareArrayAttributes();
    if (!arrayAttributes_ || stored.empty()) return;
    const bool sameCount = static_cast<int>(stored.size()) == arrayAttributes_->Count();
    int position = 0;
    for (int i = arrayAttributes_->First(); i != -1; i = arrayAttributes_->Next(i), ++position) {
        DynamicArrayAttribute* entry = arrayAttributes_->At(i);
        auto matches = [entry](const Stored& s) {
            return s.name == entry->name && s.type == entry->type && s.elements.size() == entry->elements.size();
        };
        const Stored* match = nullptr;
        if (sameCount && matches(stored[position])) {
            match = &stored[position];
        } else {
            for (const Stored& s : stored)
                if (matches(s)) {
                    match = &s;
                    break;
                }
        }
        if (match) entry->elements = match->elements;
    }
}

} // namespace vlx
