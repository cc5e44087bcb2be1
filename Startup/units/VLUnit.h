#pragma once
// The base of every unit of the host: the class "Unit". Its state, its life
// in the unit table, enabling and disabling through the hierarchy with the
// script events raised on the way, and its record in vlx files.
#include <memory>
#include <string>
#include <vector>
#include "vlx/IVLUnit.h"
#include "DynamicArrayAttribute.h"
#include "core/HostCore.h"
#include "vlx/VLPrefetch.h"
#include "VLLinkerSet.h"
#include "VLUnitChangeTarget.h"
#include "VLUnitEditor.h"
#include "vlx/VLUnitRefArray.h"

struct lua_State;

namespace vlx {

class IVLExternal;
class IVLSceneManager;
class IVLUnitLayer;
class VLByteReader;
class VLByteWriter;
class IVLUnitExternal;
class DynamicArrayTable;
class VLUnitRef;
class VLUnitFactory;
class VLUnit2D;
struct SAttributeEntry;
struct VLPlane;

class VLUnit : public virtual IVLUnit {
public:
    // UIDs of the class "Unit" and of its attributes that the unit itself uses.
    static constexpr u64 kClassUid = 0x003D29C14B38FBC8ull;
    static constexpr u64 kNameUid = 0x00200979E573C234ull;
    static constexpr u64 kFlagsUid = 0x000764128619D23Eull;
    static constexpr u64 kEnabledUid = 0x00183357A5F94083ull;
    static constexpr u64 kChildrenUid = 0x0012DAFBE3D7BAC8ull;
    static constexpr u64 kScriptUid = 0x00062A2EB2239439ull;
    static constexpr u64 kUidUid = 0x005749C3F337FEA0ull;
    static constexpr u64 kIndexUid = 0x0022B30F84B3ABD8ull;
    static constexpr u64 kClassNameUid = 0x001F93675F28567Eull;
    static constexpr u64 kParentUid = 0x003DA57E889D1B5Eull;
    static constexpr u64 kVlxUid = 0x002CDA029353EC74ull;
    static constexpr u64 kLayerUid = 0x006AE992B5CB0A4Cull;
    static constexpr u64 kParentEnabledUid = 0x0011944A35A58936ull;
    static constexpr u64 kCamerasUid = 0x005BC527B3281A50ull;
    static constexpr u64 kEditorFolderUid = 0x00358CAA279D71F6ull;
    static constexpr u64 kMemAllocatedUid = 0x0030E0A7B720769Eull;

    VLUnit();
    VLUnit(const VLUnit&) = delete;
    VLUnit& operator=(const VLUnit&) = delete;

    // Declares the class "Unit" with its attributes; its class index, -1 when refused.
    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown, IVLUnknownRef
    int QueryInterface(const u64* id, void** out) override;
    // Inline: a script call of the unit holds it while the call runs.
    int AddRef() override { return refCount_ == 0 ? 0 : static_cast<int>(++refCount_); }
    int Release() override { return refCount_ > 1 ? static_cast<int>(--refCount_) : ReleaseLast(); }

    // IVLUnit
    int GetClassIndex() override { return classIndex_; }
    const u64* GetClassUid() override;
    int SetEnabled(bool enabled) override;
    bool IsParentEnabled() override { return active_; }
    bool IsVisible() override;
    bool IsDrawn() override { return drawable_ && IsVisible(); }
    int GetIndex() override { return index_; }
    IVLExternal* GetExternal() override { return external_; }
    int GetParent() override;
    int SetParent(int unitIndex) override { return ReParent(unitIndex, -1, false); }
    bool IsKindOf(const u64* classUid) override;
    VLUnitRefArray* GetChildren() override { return &children_; }
    int AddLinker(IVLLinker* linker) override;
    int RemoveLinker(IVLLinker* linker) override;
    u32 GetFlags() override { return flags_; }
    int SetFlags(u32 flags) override;
    int CallScript(const char* name, int count, const SScriptArg* args, SScriptArg* result) override;
    int RaiseError(int code) override;
    const std::string* GetName() override { return &name_; }
    int SetModified() override;
    int SetDrawable(bool drawable) override;
    int GetOwnerIndex() override { return ownerIndex_; }
    int SetOwnerIndex(int unitIndex) override;
    int SetRenderList(int list) override;
    int GetRenderList() override { return renderList_; }
    int Draw() override;
    int DrawOverlay() override;
    int SetUpdateList(int list) override;
    int Reserved29(int, int, int) override { return 0; }
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;
    int SetAttributeByName(const std::string* name, const char* text) override;

    // Carries the unit's new active state to the children it is the parent
    // of, each with its own subtree, then raises the unit's own events; the
    // walk keeps its own stack, so that a hierarchy of any depth switches
    // whole.
    int ApplyActiveState();
    int UpdateActive();
    // The unit's own operations, in the order subclasses extend them.
    virtual int OnFlagsChanged() { return 0; }
    virtual int OnScriptChanged();
    virtual int OnChildrenChanged(VLUnitRefArray* newChildren, int mode);
    virtual int OnParentChanged(IVLUnitRef** newParent, int mode);
    // The unit hangs below another parent, or none, by whichever way it was
    // moved: a unit placed from its parent's place is placed again.
    virtual void OnReparented() {}
    virtual int OnNameChanged(std::string* newName, int mode);
    virtual int PrepareArrayAttributes() { return 0; }
    virtual ~VLUnit();
    virtual int Init();
    virtual int Close();
    virtual int Resume();
    virtual int Suspend();
    virtual int Reset();
    virtual int BindExternal();
    virtual int Save();
    virtual int Load();
    virtual int Relayout() { return 0; }
    virtual int OnLoaded();
    virtual int OnSaved();
    virtual int OnCopied(IVLUnit* source);
    virtual int PreUpdate(float dt);
    virtual int Update(float dt);
    virtual int PostUpdate(float dt);
    // False when PreUpdate and PostUpdate have nothing to do for this unit.
    virtual bool HasPrePostUpdate() const { return unitExternal_ != nullptr; }
    // Hands the unit to its layer or to the scene manager's render list; keepGoing
    // tells the caller whether to collect the children.
    virtual int SubmitForRender(bool* keepGoing, int layerIndex);
    // The unit as a 2D unit; null for any other unit. Read from the unit, with
    // no call: the type system would compare class names all along its bases.
    VLUnit2D* As2D() const { return as2D_; }
    virtual int DrawMirrored(const VLPlane*, int) { return 0; }
    virtual int DrawLate() { return 0; }
    virtual bool HitTest(const int*, bool) { return false; }
    virtual int OnSelected(bool selected, int unitIndex);
    virtual int OnOwnedUnitModified(int unitIndex);
    virtual int OnReferenceChanged(VLUnitRef* ref);
    virtual int OnReferenceCut(VLUnitRef* ref);

    // Called by the factory around creation.
    void Place(s32 index, s32 classIndex, s32 classSerial) { index_ = index, classIndex_ = classIndex, classSerial_ = classSerial; }
    void BindFile(s32 vlxIndex, s32 fileSerial) { vlxIndex_ = vlxIndex, fileSerial_ = fileSerial; }
    void GenerateUid();
    void SetUid(u64 uid) { uid_ = uid; }
    u64 Uid() const { return uid_; }
    void AttachExternal(IVLExternal* external)
    {
        external_ = external;
        layerFaceKnown_ = false;
    }
    // Makes the holders the unit does not have yet, each with its default:
    // all of them for a new unit, those declared since for a unit made before.
    void CreateDynamicValues();
    // A holder declared after the unit was made is made when first reached.
    void* DynamicValue(s32 slot)
    {
        if (slot < 0) return nullptr;
        if (static_cast<std::size_t>(slot) >= dynamicValues_.size() && !dynamicValuesDeleted_) CreateDynamicValues();
        return static_cast<std::size_t>(slot) < dynamicValues_.size() ? dynamicValues_[slot] : nullptr;
    }
    void SetNameDirect(const std::string& name) { name_ = name; }
    void OrFlags(u32 bits) { flags_ |= bits; }
    void SetParentActive(bool active)
    {
        if (active != parentActive_) NoteHierarchyChange();
        parentActive_ = active;
    }
    bool IsActive() const { return active_; }
    bool IsEnabled() const { return enabled_; }
    bool IsRunTime() const { return (flags_ & UNIT_RUNTIME) != 0; }
    bool IsHidden() const { return (flags_ & UNIT_HIDDEN) != 0; }
    bool HasFlags(u32 bits) const { return (flags_ & bits) == bits; }
    const VLUnitRefArray& Children() const { return children_; }
    s32 VlxIndex() const { return vlxIndex_; }
    void SetVlxIndex(s32 index) { vlxIndex_ = index; }
    s32 RootSlot() const { return rootSlot_; }
    void SetRootSlot(s32 slot) { rootSlot_ = slot; }
    s32 UpdateList() const { return updateList_; }
    bool WantsUpdate() const
    {
        return (unitExternal_ != nullptr || wantsOnUpdate_ || everyFrame_) && (flags_ & UNIT_UPDATE);
    }
    IVLUnitExternal* UnitExternal() const { return unitExternal_; }
    IVLUnitRef* ParentRef() const { return parentRef_; }
    // Memory requests ahead of a walk over many units: the unit's own state,
    // what rebuilding the hierarchy reads of it, and its parent and layer
    // references.
    void PrefetchState() const { PrefetchBytes(this, sizeof(VLUnit)); }
    void PrefetchHierarchy() const
    {
        __builtin_prefetch(this);
        PrefetchBytes(&children_, sizeof children_);
        __builtin_prefetch(&parentRef_);
    }
    void PrefetchOwnRefs() const;
    // Ahead of the render collection: first the unit's own memory that it
    // reads, then, once that has arrived, its Layer reference and the face the
    // scene manager is handed.
    void PrefetchForCollect() const { PrefetchBytes(this, kCollectBytes); }
    void PrefetchCollectRefs() const;
    // Ahead of a unit's draw: its own memory that drawing reads (the unit's
    // hot fields and what its class adds to the unit), then, once that has
    // arrived, what the unit's class refers to while drawing.
    void PrefetchForDraw() const;
    virtual void PrefetchDrawRefs() const {}
    // What linking a reference to the unit reads: its UID and its linkers,
    // reached through its virtual table.
    void PrefetchLinks() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&uid_);
        __builtin_prefetch(&linkers_);
    }
    std::vector<u8>& Image() { return unitImage_; }
    std::vector<bool>& ChangedAttributes() { return changedAttributes_; }
    // The editor helper (editor mode only): a new one replaces and deletes the old.
    void ReplaceEditor(std::unique_ptr<VLUnitEditor> editor) { editor_ = std::move(editor); }
    // The unit's editor helper of class E in editor mode; none outside it.
    template <class E>
    void InstallEditor()
    {
        IVLCore* core = HostCore();
        ReplaceEditor(core && core->IsEditorMode() ? std::make_unique<E>(this) : nullptr);
    }
    VLUnitEditor* Editor() const { return editor_.get(); }
    // A pick's question to the helper: the handle is reset, then picked anew.
    // The handles are drawn over the scene, so a handle hit outside the unit's
    // own shape (shapeHit false) lies in front of everything: the distance,
    // when asked, becomes -1, as for a 2D hit.
    bool PickEditorHandle(const int* point, IVLUnit* camera, float* distance, bool shapeHit);
    s32 DrawIndex() const { return drawIndex_; }
    void SetDrawIndex(s32 index) { drawIndex_ = index; }
    const std::string& ClassName() const { return className_; }
    s32 ClassSerial() const { return classSerial_; }
    s32 FileSerial() const { return fileSerial_; }
    u64 Generation() const { return generation_; }
    s32 GetIndexValue() const { return index_; }
    s32 GetClassIndexValue() const { return classIndex_; }
    // The unit object behind one of its interfaces, null for any other object.
    // A unit listed in the factory is found through its index, without asking
    // the type system.
    static VLUnit* Of(IVLUnit* unit);
    // A change callback asks first for the unit whose attribute changed,
    // answered here without a call.
    static VLUnit* Of(IVLUnknown* object)
    {
        VLUnit* changed = VLUnitChangeTarget::Current();
        if (changed && object == changed->UnknownFace()) return changed;
        return OfObject(object);
    }
    // The unit's IVLUnknown face, as change callbacks are handed it.
    IVLUnknown* UnknownFace() const { return unknownFace_; }
    void SetGeneration(u64 generation) { generation_ = generation; }
    // The unit has closed: it left the table, heard its "OnClose" and let go
    // of its references, its external object and its script. Its object
    // stays readable until the factory's next frame starts.
    bool IsClosed() const { return closed_; }
    // The table let go of the unit: it has closed, or closes as soon as the
    // calls holding it return. Work on it stops here.
    bool IsClosing() const { return closed_ || tableReferenceReleased_; }
    // Gives up the reference the unit table holds on the unit, once: a unit
    // switched off again, or closed again, while a caller still holds it (a
    // script chunk running for it, the update pass) leaves the caller's
    // reference alone.
    void ReleaseTableReference();
    // Release of the last reference (or of none left): the unit closes.
    int ReleaseLast();
    // The steps of a close walk (VLUnitCloseWalk): the child at i of the
    // unit's Children list as its close began, while its reference in
    // childRefs still names it, is set free or closed; then, its children
    // done, the unit ends its close.
    void CloseChild(const std::vector<s32>& children, const VLUnitRefList& childRefs, std::size_t i);
    void EndClose(VLUnitRefList* childRefs);

    // The unit's own script state, null while it has none.
    lua_State* ScriptState() const { return scriptState_; }
    void SetScriptState(lua_State* state) { scriptState_ = state; }
    const std::string& ScriptPath() const { return script_; }
    bool InEnableReplay() const { return inEnableReplay_; }

    // Dynamic array attributes: the table is made on the first addition; the
    // caller fills the new attribute's elements at once.
    int AddDynamicArrayAttribute(const std::string& name, s32 type, s32 count, DynamicArrayChanged onChange, void* user);
    void RemoveDynamicArrayAttribute(int index);
    void FreeArrayAttributes();
    DynamicArrayTable* ArrayAttributes() const { return arrayAttributes_; }
    bool IsDisabling() const { return disabling_; }

    // Hierarchy.
    int ReParent(int newParentIndex, int oldParentIndex, bool useGiven);
    // 4 when no child points at that unit.
    int RemoveChild(int unitIndex);
    int RemoveDescendant(int unitIndex);
    // How many units' Children lists name this unit, counted up to two; the
    // first found is put in *lister.
    int CountListingParents(VLUnit** lister) const;
    // Moves whenever a reference to any unit is linked or let go of, and
    // whenever any unit's active state or what it is taken from changes: what
    // was found true of the hierarchy holds while the revision stands.
    static u64 HierarchyRevision() { return s_hierarchyRevision; }
    // Whether the unit's active state stays as it is once its parent's state
    // is parentActive.
    bool KeepsActiveStateUnder(bool parentActive) const
    {
        return reenablePending_ || (enabled_ && parentActive && !tableReferenceReleased_) == active_;
    }
    bool HasParentActive(bool parentActive) const { return parentActive_ == parentActive; }
    // The Children list was found settled at the hierarchy revision, with that
    // many elements (VLChildListWrite).
    void NoteChildrenSettled(u64 revision)
    {
        childrenSettledAt_ = revision;
        childrenSettledCount_ = children_.Count();
    }
    bool ChildrenSettledAt(u64 revision) const
    {
        return childrenSettledAt_ == revision && childrenSettledCount_ == children_.Count();
    }
    // Whether the attribute is the Children list, with the unit's own hook.
    static bool IsChildrenEntry(const SAttributeEntry& entry);
    bool ShouldRender(bool* visible);
    // The index of the unit's Layer unit, -1 when it has none.
    int LayerIndex() const;
    // The unit's IVLUnitLayer face, null when it is no layer. Asked once and
    // kept while the unit stays open with the same external object.
    IVLUnitLayer* LayerFace();
    // The scene manager the units of a frame's collection hand themselves to:
    // the scene manager sets it for the collection, so that it is looked up
    // once a frame rather than once a unit; outside a collection, the host's.
    static IVLSceneManager* RenderScene();
    static void SetRenderScene(IVLSceneManager* scene) { s_renderScene = scene; }
    const VLUnitRefArray& Cameras() const { return cameras_; }
    void AfterDraw();
    void NotifyHostChanged()
    {
        if (IVLCore* core = HostCore()) core->NotifyHost(VL_HOST_UNIT_STATE, index_, 0);
    }

    // The script events, by name.
    static const char* const kScriptEvents[6];
    // The bytes at the start of a unit that hold what collection and drawing read.
    static const std::size_t kCollectBytes;

protected:
    VLUnitFactory* Factory() const;
    // Lets a unit reference go: its owner is cleared, it is released and forgotten.
    static void ReleaseRef(IVLUnitRef** ref);
    // Classes with work of their own every frame stay in the update lists even
    // when their script has no "OnUpdate".
    void SetUpdateEveryFrame() { everyFrame_ = true; }
    // The unit's own IVLUnit face.
    IVLUnit* Self() { return this; }
    // Called by the 2D part of the unit as it starts and as it ends.
    void SetAs2D(VLUnit2D* unit) { as2D_ = unit; }

protected:
    // A switch of the unit's active state: StartSwitch comes before its
    // children switch, EndSwitch after its own events, given whether the
    // switch began with the unit active and what the switch returns, which
    // it may change.
    virtual void StartSwitch() {}
    virtual int EndSwitch(bool /*becameActive*/, int result) { return result; }

private:
    // Of for any other object: through its IVLUnit face, or the type system.
    static VLUnit* OfObject(IVLUnknown* object);
    struct ActiveSwitch;
    // The steps of the walk: a unit's switch joins the walk; the next child
    // of the switch at the top to join, none when all have switched; the
    // unit's own events, which set *again when the unit is to switch anew.
    void JoinSwitch(std::vector<ActiveSwitch>* walk);
    VLUnit* NextChildToSwitch(ActiveSwitch* at);
    int SwitchOwnState(bool* again);
    // Takes the state the unit's flags and its parent's give it; true when it changed.
    bool TakeActiveChange();
    // The targets of the Children references in order, taken before a walk
    // over the children whose calls may change the list.
    std::vector<s32> ChildIndexes() const;
    // Whether the unit of that index is one of this unit's ancestors, by
    // their parent references.
    bool IsAncestor(int unitIndex);
    void RaiseEvent(const char* name);
    void RaiseOnInit();
    void RaiseOnClose();
    // What a class lets go of once the unit's close has ended, its children
    // closed and its script told.
    virtual void AfterClose() {}
    void DeleteDynamicValues();
    void WriteArrayAttributes(VLByteWriter* out);
    void ReadArrayAttributes(VLByteReader* in);

    // What the frame's update reads of every unit comes first, together.
    u32 refCount_ = 1;
    s32 index_ = -1;
    u64 generation_ = 0;
    u32 flags_ = 0;
    bool active_ = false;
    bool parentActive_ = false;
    bool enabled_ = true;
    bool wantsOnUpdate_ = true;
    bool everyFrame_ = false;
    bool closed_ = false;
    bool tableReferenceReleased_ = false;
    s32 updateList_ = 1;
    IVLUnitExternal* unitExternal_ = nullptr;
    lua_State* scriptState_ = nullptr;
    VLUnitRefArray children_;
    // What the frame's render collection and drawing read of every unit follows.
    IVLUnitRef* layerRef_ = nullptr;
    s32 drawIndex_ = -1;
    s32 renderList_ = 2;
    bool drawable_ = false;
    // Whether layerFace_ holds the answer of LayerFace; forgotten when the
    // external object changes.
    bool layerFaceKnown_ = false;
    IVLUnitLayer* layerFace_ = nullptr;
    VLUnitRefArray cameras_;
    // UnknownFace, found once: reached through the virtual bases it takes
    // two reads of tables.
    IVLUnknown* unknownFace_ = nullptr;
    // This unit as a 2D unit, set while its 2D part lives; null otherwise.
    VLUnit2D* as2D_ = nullptr;
    s32 classSerial_ = 0;
    s32 classIndex_ = -1;
    std::string name_;
    std::vector<u8> unitImage_;
    IVLUnitRef* parentRef_ = nullptr;
    std::vector<void*> dynamicValues_;
    bool dynamicValuesDeleted_ = false;
    std::string script_;
    IVLExternal* external_ = nullptr;
    s32 vlxIndex_ = -1;
    s32 fileSerial_ = 0;
    std::unique_ptr<VLUnitEditor> editor_;
    VLLinkerSet linkers_;
    u64 uid_ = 0;
    std::vector<bool> changedAttributes_;
    s32 ownerIndex_ = -1;
    bool qiGuard_ = false;
    bool inEnableReplay_ = false;
    bool disabling_ = false;
    bool reenablePending_ = false;
    // The release of the last reference came from a parent's close walk.
    bool closeJoinsWalk_ = false;
    bool updateHooked_ = false;
    // Set by "OnInit", cleared by "OnClose".
    bool scriptInitialised_ = false;
    s32 rootSlot_ = -1;
    std::string editorFolder_;
    std::string className_;
    DynamicArrayTable* arrayAttributes_ = nullptr;
    u64 childrenSettledAt_ = 0;
    s32 childrenSettledCount_ = 0;

    static inline IVLSceneManager* s_renderScene = nullptr;
    static void NoteHierarchyChange() { ++s_hierarchyRevision; }
    // Starts above the revision no list was found settled at.
    static inline u64 s_hierarchyRevision = 1;
};

} // namespace vlx
