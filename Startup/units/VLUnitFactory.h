#pragma once
// The unit factory: unit classes and their attributes, the table of units,
// attribute values and unit images, the per-frame update of the units and
// the units part of vlx files.
#include <array>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>
#include "SUnitClassEntry.h"
#include "VLSlotIndex.h"
#include "VLUnit.h"
#include "VLUnitCloseWalk.h"
#include "VLUnitTable.h"
#include "VLUnitWalk.h"
#include "files/VLUnitFileLink.h"
#include "files/VLUnitRefLink.h"
#include "vlx/IVLSerialize.h"
#include "vlx/VLByteReader.h"
#include "vlx/IVLModule.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/VLLuaLibrary.h"
#include "vlx/Singleton.h"

namespace vlx {

class IVLLua;
class VLAttributeManipulator;
class VLScriptEvents;
class VLUnit;
class VLUnitCursor;
class VLUnitRef;
class VLUnitScriptBinding;
class VLUnitTablePosition;
class VLUnitWatch;

class VLUnitFactory : public IVLModule,
                      public IVLUnitFactory,
                      public VLUnitFileLink,
                      public VLUnitRefLink,
                      public VLLuaLibrary,
                      public Singleton<VLUnitFactory> {
public:
    // Declares one of the host's built-in classes; its class index, -1 when refused.
    typedef int (*ClassDeclaration)(VLUnitFactory* factory);

    static constexpr u64 kCheckPropertyId = 0x004F36E0B01D2350ull;
    static constexpr int kBuiltinClassCount = 34;

    VLUnitFactory();
    ~VLUnitFactory() override;

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override;

    // IVLUnitFactory
    int FindClassByUid(const u64* uid) override;
    int FindClassByName(const char* name) override;
    int RegisterClass(const SUnitClassInfos* infos, int* classIndex) override;
    int RegisterAttribute(const SAttributeInfos* infos) override;
    int UpdateAttribute(const SAttributeInfos* infos) override;
    IVLUnit* GetUnit(int unitIndex) override;
    int FindUnit(const char* name, const char* className, IVLUnit** out) override;
    IVLUnit* GetUnitFromUID(const u64* uid) override;
    int FindFirstUnit(SFindUnit* search, IVLUnit** out) override;
    int FindNextUnit(SFindUnit* search, IVLUnit** out) override;
    int FindClose(SFindUnit* search) override;
    int CreateUnit(int classIndex, IVLUnit** out) override;
    int CreateHiddenUnit(int classIndex, IVLUnit** out) override;
    int GetScriptState(IVLUnknown* unit, lua_State** state, bool* shared) override;
    int GetClassData(int classIndex, lua_State** state) override;
    IVLUnitRef* CreateUnitRef(int ownerIndex, const u64* attributeUid) override;
    int AddListener(IVLUnitFactoryListener* listener) override;
    int RemoveListener(IVLUnitFactoryListener* listener) override;
    IVLUnit* DuplicateUnit(IVLUnknown* unit) override;
    int GetSelectedUnitIndex() override;
    int SelectUnit(int unitIndex) override;
    bool IsUnitIndexValid(int unitIndex) override;
    IVLUnitIterator* CreateUnitIterator() override;
    IVLUnitIterator* CreateRootIterator() override;
    bool IsLoading() override { return loading_; }
    // Whether editors draw the selection in its highlighted colour; nothing sets it in the program.
    bool IsEditorSelection() const { return editorSelection_; }
    void SetEditorSelection(bool on) { editorSelection_ = on; }

    // VLUnitFileLink
    int GetUnitVlxIndex(int unitIndex) override;
    std::string GetUnitName(int unitIndex) override;
    std::string GetUnitClassName(int unitIndex) override;
    void RebaseUnitPaths(const std::string& oldDirectory, int fileIndex) override;

    // VLUnitRefLink
    u64 GetTargetUid(const void* value) override;
    void SetPending(void* value, u64 uid) override;
    std::size_t GetCount(const void* array) override;
    u64 GetElementUid(const void* array, std::size_t index) override;
    bool IsRunTimeTarget(const void* array, std::size_t index) override;
    void Clear(void* array) override;
    void AppendPending(void* array, u64 uid) override;

    // ---- registry
    // The declaration of the built-in class at that position (0-33) of the
    // fixed order; positions without one are skipped at Init stage 2.
    static void SetBuiltinDeclaration(int position, ClassDeclaration declaration);
    static const char* BuiltinClassName(int position);
    int GetClassCount() const { return static_cast<int>(classEntries_.size()); }
    int GetBuiltinClassCount() const { return builtinClassCount_; }
    SUnitClassEntry* GetClass(int classIndex)
    {
        return classIndex >= 0 && classIndex < GetClassCount() ? classEntries_[static_cast<std::size_t>(classIndex)]
                                                                : nullptr;
    }
    int FindAttribute(int classIndex, const std::string& name);
    int FindAttributeByUid(int classIndex, u64 uid);
    SAttributeEntry* FindAttributeEntry(int classIndex, u64 uid);
    int GetListedAttributeType(int classIndex, int listedIndex);
    static std::string BaseAttributeName(const std::string& name);
    static std::string NormaliseAttributeName(const std::string& name);

    // ---- unit table
    VLUnit* GetUnitObject(int unitIndex) const { return units_.At(unitIndex); }
    VLUnitTable& Units() { return units_; }
    VLUnitTable& Roots() { return roots_; }
    const VLSlotIndex& NameIndex() const { return nameIndex_; }
    const VLSlotIndex& UidIndex() const { return uidIndex_; }
    int CreateUnitOfClass(int classIndex, VLUnit** out, int flags, int vlxIndex, u32 stateBits);
    int CopyUnitInternal(VLUnit* source, VLUnit** out, bool runTime);
    void RemoveUnit(VLUnit* unit);
    // A unit that has closed, kept until no engine code can hold it.
    void KeepClosedUnit(VLUnit* unit) { closedUnits_.push_back(unit); }
    // Deletes the closed units; only where no engine code holds a unit.
    void DeleteClosedUnits();
    void AddRootUnit(VLUnit* unit);
    // The rebuild that ends a creation: skipped while the root table is in
    // unit-table order and the new unit, a root at its tail, changed nothing.
    void RebuildRootsAfterCreating(VLUnit* unit);
    // The rebuild after a unit that no reference named took a parent: while
    // the root table holds what a rebuild would make of it, the unit only
    // leaves it.
    void RebuildRootsAfterAdopting(VLUnit* unit);
    // The rebuild after a unit that no reference names left its parent: while
    // the root table holds what a rebuild would make of it, the unit only
    // joins it, at its place in unit-table order.
    void RebuildRootsAfterLeaving(VLUnit* unit);
    // The rebuild after Children lists changed that name only the given
    // units: while the root table holds what a rebuild would make of it and
    // each of them is named by one list at most, the one that is its parent,
    // each only joins or leaves the root table.
    void RebuildRootsAfterListing(const std::vector<VLUnit*>& touched);
    void RebuildRoots();
    // How many times the root table was rebuilt from the whole unit table.
    std::size_t RootRebuildCount() const { return rootRebuilds_; }
    // The root table holds what a rebuild would make of it, and changes of
    // the hierarchy keep it so step by step.
    bool RootsSettled() const { return !rootsSuppressed_ && rootsInTableOrder_; }
    void EnableRoots();
    void DisableAllUnits();
    void CloseRunTimeUnits();
    void UnloadFileUnits(int fileIndex);
    // What the core calls when a vlx file is unloaded.
    int CloseUnitsOfFile(int fileIndex);
    // A script's unload of a vlx file while another one unloads (from a
    // unit's "OnClose") waits, by the file's path, until that one has ended:
    // the file numbers the outer unload goes by stay right. False when an
    // unload is running, and then the path is queued.
    bool BeginFileUnload(const std::string& path);
    // The next queued path; false, with the unload ended, when none is left.
    bool NextFileUnload(std::string* path);
    bool IsHiddenUnit(int unitIndex) const;
    void OnUnitRenamed(VLUnit* unit, const std::string& oldName, const std::string& newName);
    int GetCloseMode() const { return closeMode_; }
    int GetRunTimeCount() const { return runTimeCount_; }
    int GetActiveCount() const { return activeCount_; }
    void ChangeActiveCount(int delta) { activeCount_ += delta; }
    void SetClosedByScript(int unitIndex, bool closed);
    bool IsClosedByScript(int unitIndex) const;
    bool IsEnablingRoots() const { return enablingRoots_; }
    // Whether the UID belongs to a live unit (new UIDs are drawn again until not).
    bool IsUidTaken(u64 uid) const;
    void ChangeUnitUid(VLUnit* unit, u64 uid);
    // The closes under way, shared by every unit that closes.
    VLUnitCloseWalk& CloseWalk() { return closeWalk_; }

    // Factory-wide marks shared by every unit.
    bool hierarchyGuard = false;
    bool enabledWhileDisabling = false;

    // ---- attribute values and images
    int GetValuePointer(SAttributeEntry* entry, VLUnit* unit, void** out)
    {
        // Most attributes are members of the unit itself, found here: loads
        // and images ask for them value by value.
        if (entry->kind == ATTRIBUTE_IN_UNIT && !entry->getter) {
            *out = reinterpret_cast<u8*>(unit) + entry->offset;
            return 0;
        }
        return GetOtherValuePointer(entry, unit, out);
    }
    void NotifyChanged(VLUnit* unit, SAttributeEntry* entry, void* value);
    // NotifyChanged where the memory is already charged to the unit.
    void NotifyChangedOwned(VLUnit* unit, SAttributeEntry* entry, void* value);
    // Records that a unit's attribute changed outside the factory (the editor's
    // drags): 1 when the unit's class has no attribute with that UID.
    int NotifyAttributeChanged(VLUnit* unit, const u64* attributeUid);
    int SetAttributeFromText(int unitIndex, int attribute, int element, const std::string& text, bool byListed);
    int SetAttributeElement(int unitIndex, int attribute, int element, const void* value);
    int ReplayAttributeCallbacks(VLUnit* unit, bool becomingInactive);
    int TakeUnitImage(VLUnit* unit, bool force, std::vector<u8>* buffer);
    int RestoreUnitFromImage(VLUnit* unit, bool notify);
    int GetUnitImageSize(VLUnit* unit, u32* size);
    int CommitAttribute(VLUnit* unit, u64 attributeUid);
    // While set, unit arrays pack every element, run-time units included:
    // the unit's own state kept across a commit, not the saved image.
    bool PacksWholeState() const { return packingWholeState_; }
    int CommitChangingAttribute(VLUnit* unit, int attributeIndex);
    void RestoreAllUnits();
    void MarkChangedAttributes();
    int GetChangeMode() const { return changeMode_; }
    // The text of one element of an attribute's current value.
    int GetAttributeText(int unitIndex, int attribute, int element, std::string* out);

    // VLLuaLibrary ("VLUnitFactory")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // ---- scripts
    static IVLLua* ScriptBinding();
    // The unit is no longer found by its name.
    void ForgetUnitName(VLUnit* unit);
    // 0 with the attribute's index and element number when a script's name
    // reaches a script-visible attribute of the unit; 1 otherwise.
    int FindAttributeForScript(VLUnit* unit, const char* name, int* attributeIndex, int* element);
    int PushAttributeValue(lua_State* L, VLUnit* unit, int attributeIndex);
    // An attribute and element resolved from a name (FindAttributeForScript):
    // its value pushed, or the value at stack position 3 written into it; 0
    // when done or refused as read only (the label names it then), 1 when the
    // unit's class has no such attribute.
    int PushAttributeElement(lua_State* L, VLUnit* unit, int attributeIndex, int element);
    int WriteAttributeElement(lua_State* L, VLUnit* unit, int attributeIndex, int element, const char* label);
    // The same for the entry the index reaches in the unit's class: an entry
    // stays where it is while AttributeRevision stays.
    int PushAttributeEntry(lua_State* L, VLUnit* unit, SAttributeEntry* entry, int element);
    // The text PushAttributeEntry pushes for the element of a string that
    // lies in the unit, with no getter and nothing to run before a read, with
    // the element noted as it notes it; null for any other attribute or an
    // element past the attribute's count.
    const std::string* PlainTextOf(VLUnit* unit, const SAttributeEntry* entry, int element)
    {
        return LiesAsPlainText(entry, element) ? PlainTextAt(unit, entry, element) : nullptr;
    }
    // Whether PlainTextOf answers the element of the entry.
    static bool LiesAsPlainText(const SAttributeEntry* entry, int element)
    {
        return entry->type == ATTRIBUTE_STRING && entry->kind == ATTRIBUTE_IN_UNIT && !entry->getter &&
               !entry->beforeSave && element >= 0 && static_cast<u32>(element) < entry->count;
    }
    // PlainTextOf for an element known to lie as a plain text.
    const std::string* PlainTextAt(VLUnit* unit, const SAttributeEntry* entry, int element)
    {
        currentElement_ = element;
        return reinterpret_cast<const std::string*>(reinterpret_cast<const u8*>(unit) + entry->offset) + element;
    }
    // Always 0: the entry is the class's own.
    int WriteAttributeEntry(lua_State* L, VLUnit* unit, SAttributeEntry* entry, int element, const char* label);
    // The entry of the unit's class at the index; null for none.
    SAttributeEntry* AttributeEntryOf(VLUnit* unit, int attributeIndex);
    // Moves whenever a class or an attribute is registered or updated: what
    // was resolved from attribute names before still holds while it stays.
    u64 AttributeRevision() const { return attributeRevision_; }
    int SetAttributeFromLuaByIndex(lua_State* L, VLUnit* unit, int attributeIndex);
    int GetCurrentElement() const { return currentElement_; }
    // The element a script's access reaches, noted as the access is made.
    void NoteCurrentElement(int element) { currentElement_ = element; }
    // Whether a change callback skips an attribute that a load left unchanged.
    bool SkipsUnchanged() const { return skipUnchanged_; }
    // The attribute number the last lookup of an attributes table chose.
    int GetCurrentAttribute() const { return currentAttribute_; }
    void SetCurrentAttribute(int attribute) { currentAttribute_ = attribute; }
    // The state the unit's script events run in; 4 when it has none. Inline:
    // every event of a unit asks it.
    int GetUnitScriptState(VLUnit* unit, lua_State** state, bool* shared)
    {
        *state = nullptr;
        *shared = false;
        if (!unit || unit->IsHidden()) return VL_NOTFOUND;
        if (unit->ScriptState()) {
            *state = unit->ScriptState();
            return 0;
        }
        const SUnitClassEntry* cls = GetClass(unit->GetClassIndexValue());
        if (cls && cls->shareLua && cls->sharedScriptState) {
            *state = cls->sharedScriptState;
            *shared = true;
            return 0;
        }
        return VL_NOTFOUND;
    }
    // Makes the unit's own state from its script and its class's scripts.
    int LoadUnitScriptState(VLUnit* unit);
    int CloseUnitScriptState(VLUnit* unit);
    // The scripts of the class chain, most distant ancestor first, in one
    // state; none when no class of the chain has a script. They stop once one
    // closed the owner.
    int BuildClassScriptState(int classIndex, lua_State** out, VLUnit* owner);
    void CreateAllClassSharedStates();
    void FreeAllClassSharedStates();
    void CallClassEvent(const char* name);

    // A vlx file a script asked for, loaded at the end of the current load.
    struct PendingInclude {
        std::string path;
        std::string parentName;
        std::string scriptFile;
        int scriptLine = 0;
        // The vlx file of the unit whose script asked; empty when no unit's.
        std::string includer;
    };
    void QueueInclude(const PendingInclude& include) { pendingIncludes_.push_back(include); }
    // Loads the pending includes and puts their units under the named parents.
    int ProcessIncludes();
    void AddCursor(VLUnitCursor* cursor) { cursors_.push_back(cursor); }
    void RemoveCursor(VLUnitCursor* cursor);
    bool IsIncludeLoading() const { return includeLoading_; }

    // ---- per-frame update and stages
    void SetScriptEvents(VLScriptEvents* events) { scriptEvents_ = events; }
    VLScriptEvents* ScriptEvents() const { return scriptEvents_; }

    // ---- vlx files
    int SaveUnits(int fileIndex);
    // The units part of the file being read; additional is true for a file
    // loaded into the running project.
    int LoadUnits(bool additional, int fileIndex);
    int AfterLoad(bool additional);
    // True, logged, when a quit request stops the load before the given unit record.
    bool StopsForQuit(u32 unitNumber);
    int LoadUnitRecord(VLUnit* unit, u32 version);
    int SaveUnitRecord(VLUnit* unit);
    // A reference read while loading waits here (holding a count) for the load's end.
    void QueuePending(VLUnitRef* ref);
    void ResolveReferences();
    void CheckHierarchy(int fromIndex);

private:
    // Puts a unit that has no root slot into the root table at its place in
    // unit-table order.
    void JoinRootsInOrder(VLUnit* unit);
    // A unit of the class, created, started and imaged; null when a script closed it while it started.
    int CreateStartedUnit(int classIndex, u32 stateBits, VLUnit** out);
    // Runs the scripts the unit's own state is made of, until one closes the unit.
    lua_State* RunUnitScripts(VLUnitScriptBinding* lua, VLUnit* unit, const VLUnitWatch& watch);
    struct FileAttribute {
        u64 uid = 0;
        s32 type = -1;      // -1: not recorded (files before 0x20000)
        u32 count = 1;
        bool countRecorded = true; // false in files of 0x20000, which give no count
        bool stored = true;        // the record holds a value for it
        std::string baseName; // XML: the element name the unit records use
        s32 match = -1;       // attribute index in the matched class
        VLXmlElement* element = nullptr; // XML: its element in the class table
    };
    // Where each pending reference was read, for the report of those whose
    // target is found nowhere: its XML file and line, or none.
    struct RefPlace {
        u32 file; // 1 + its index in placeFiles_; 0 for none
        s32 line;
    };
    struct FileClass {
        u64 uid = 0;
        s32 match = -1;
        u32 nbAttrs = 0;
        s32 parent = -1;
        std::string name;
        std::string script;
        u8 shareLua = 1;
        std::vector<FileAttribute> attributes;
        bool damaged = false; // its units are skipped
        VLXmlElement* element = nullptr; // XML: its row in the class table
        std::size_t inherited = 0;       // the attributes taken from its parent
        // XML: the attributes a unit element's child may name, by the name
        // the table gives and by the matched attribute's own, in list order.
        std::unordered_map<std::string, std::vector<std::size_t>> byName;
    };
    struct UpdateEntry {
        s32 index;
        // The pre- and post-update passes call only the units with work there,
        // so that a large scene is not walked three times a frame.
        bool prePost;
        u64 generation;
    };
    // An include that loaded, with the slots of the units it brought.
    struct IncludedFile {
        PendingInclude include;
        std::vector<s32> units;
    };

    void ResetTables();
    // False, after a log line, when path is the includer or one of the files
    // that led to it; otherwise the inclusion is recorded.
    bool EnterInclusion(const std::string& includer, const std::string& path);
    int InclusionFile(const std::string& key);
    // Whether the numbered file is the includer or led to it.
    bool LedToInclusion(int file, int includer) const;
    void ReleaseAllUnits();
    void RegisterUid(u64 uid, lua_State* state);
    void Log(const std::string& text, int level);
    void ApplyUpdate(SAttributeEntry* entry, const SAttributeInfos& infos);
    const std::vector<SUnitClassEntry::ReplayStep>& ReplayOrder(SUnitClassEntry* cls);
    std::string DefaultName(const std::string& className);
    void NameMapAdd(const std::string& name, s32 index);
    void NameMapRemove(const std::string& name, s32 index);
    // The first slot, in the order the names went in, whose unit bears that
    // name and passes the test; -1 when none does.
    template <class Test>
    s32 FindNamed(const std::string& name, Test test) const;
    bool IsNameUsed(const std::string& name) const;
    bool Matches(VLUnit* unit, const SFindUnit& search);
    void Collect(VLUnit* root);
    std::vector<IncludedFile> LoadIncludes();
    void ParentIncludes(const std::vector<IncludedFile>& loaded);
    // The steps after a load; a round of the main load's includes, and a
    // load a script asked for, take them for the units they appended.
    int FinishLoad(bool additional, bool includeRound);
    void CheckAppendedHierarchy(s32 first);
    // With earlierClaimed, a unit before the walk that has a parent is claimed by it.
    void CheckHierarchyFrom(s32 fromIndex, bool earlierClaimed);
    void RebuildRootsOfAppended(s32 first, bool rootsWereInOrder);
    void EnableAppendedRoots(s32 first);
    // Starts each root of the list (slot and generation) still open and still without a parent.
    void StartRoots(const std::vector<std::pair<s32, u64>>& roots);
    void RunPass(std::vector<UpdateEntry>& list, int pass, float dt);
    bool IsSavedInFile(VLUnit* unit, int fileIndex) const;
    // Numbers and booleans are laid out as plain arrays of their elements: their
    // element is found without a manipulator. False for the other types.
    static bool PlainElement(const SAttributeEntry* entry, void* value, int element, void** out)
    {
        std::size_t size = 0;
        switch (entry->type) {
        case ATTRIBUTE_FLAGS:
            *out = value;
            return true;
        case ATTRIBUTE_U32:
        case ATTRIBUTE_ENUM:
        case ATTRIBUTE_S32:
        case ATTRIBUTE_F32:
        case ATTRIBUTE_F32_ROTATION: size = 4; break;
        case ATTRIBUTE_BOOLEAN: size = sizeof(bool); break;
        case ATTRIBUTE_STRING: size = sizeof(std::string); break;
        default: return false;
        }
        const bool inside = element >= 0 && static_cast<u32>(element) < static_cast<u32>(entry->count);
        *out = inside ? static_cast<u8*>(value) + size * static_cast<std::size_t>(element) : nullptr;
        return true;
    }
    template <class Write>
    void WriteValue(VLUnit* unit, SAttributeEntry* entry, bool notify, Write write);
    int LoadUnitsBinary(bool additional, std::vector<s32>* renumbering);
    int LoadUnitsXml(std::vector<s32>* renumbering);
    bool ReadClassRecord(VLByteReader* in, u32 version, int position);
    // Every class of a file holds its parent's attributes as well as its own,
    // so a crafted table of classes inheriting a long list would multiply
    // it: the total a file may declare is bounded by its size in bytes (and
    // never below a floor no real project reaches). False, logged, past it.
    static constexpr u32 kMinAttributeBudget = 65536;
    // What an image writer starts with: the whole image of a plain unit.
    static constexpr std::size_t kImageReserve = 256;
    // Room an image may keep beyond its bytes before it is trimmed.
    static constexpr std::size_t kImageSlack = 64;
    int GetOtherValuePointer(SAttributeEntry* entry, VLUnit* unit, void** out);
    void StartAttributeBudget();
    bool TakeAttributeBudget(std::size_t count);
    void MatchClasses();
    void LoadOneUnit(int fileClass, std::vector<s32>* renumbering);
    // CreateUnitOfClass's flag for a unit whose record is read next.
    static constexpr int kCreateForRecord = 0x4;
    void ListUnlistedUid();
    // Draws the unit a UID that no listed unit bears, if its own is taken.
    void RedrawTakenUid(VLUnit* unit);
    int LoadRecordBinary(VLUnit* unit, FileClass& fileClass, u32 version);
    int LoadRecordXml(VLUnit* unit, FileClass& fileClass);
    // XML: the attribute names of every matched file class, checked against
    // the class's own names, into each class's byName.
    void IndexXmlAttributeNames();
    // The first attribute of that name at or after `next`, else the first of
    // that name; the attribute count when none has it.
    static std::size_t FindXmlAttribute(const FileClass& fileClass, const std::string& name, std::size_t next);
    void ReadXmlValue(VLUnit* unit, SUnitClassEntry* cls, const FileAttribute& attribute, VLXmlElement* element);
    // Slips of an XML file that lose what they name, each reported once per
    // file with its line; what is read stays as it was.
    void ReportUnknownClass(const FileClass& fileClass, VLXmlElement* unit);
    void ReportUnknownAttributeUid(const FileClass& fileClass, const FileAttribute& attribute);
    void ReportShortAttributeCount(const FileClass& fileClass, s32 nbAttrs, VLXmlElement* firstUnread);
    void ReportUnitWithoutClass(VLXmlElement* unit, s32 classIndex);
    void ReportUnitsPastCount(VLXmlElement* firstUnread, s32 nbUnits);
    // Binary: unit records after the NbUnits counted are not read.
    void ReportUnitRecordsPastCount(u32 nbUnits);
    void ReportUnknownTarget(VLUnitRef* ref, const RefPlace& place, const std::string& what);
    void Reindex(const std::vector<s32>& list, std::size_t firstPending);
    u64 SkippedXmlUid(VLXmlElement* record, const FileClass* fc);
    // For each reference, the slot of the first unit in chain order that
    // bears its target UID; -1 where no unit does.
    std::vector<s32> FindTargetsByUid(const std::vector<VLUnitRef*>& refs);
    // The first unit in chain order that bears the UID, null when none does.
    VLUnit* FirstWithUid(u64 uid) const;
    void ClearReaderState();
    // Writes the saved attributes from packed bytes; skips notCopied ones while copying.
    int RestoreFromBytes(VLUnit* unit, const std::vector<u8>& bytes, bool notify);
    void SyncUid(VLUnit* unit, u64 oldUid);
    IVLUnknown* ChangeTarget(VLUnit* unit, const SAttributeEntry* entry);
    // The attributes a class lists as its own in a file: those after the ones
    // it took from its parent (saved ones only for the binary form).
    std::vector<const SAttributeEntry*> OwnAttributes(const SUnitClassEntry& cls, bool savedOnly);
    std::string UnitLabel(VLUnit* unit);
    // Drops every class; what was resolved against them (by attribute
    // revision) is resolved again.
    void ForgetClasses();

    // Entries never move once declared (a script may declare a class while
    // engine code holds another's entry); loops go by index.
    std::deque<SUnitClassEntry> classes_;
    // The same entries by index, reached without the deque's arithmetic:
    // scripts look a unit's class up at every access.
    std::vector<SUnitClassEntry*> classEntries_;
    std::vector<u64> uidList_;
    int builtinClassCount_ = 0;

    VLUnitTable units_{VLUnitTable::SPREAD};
    VLUnitTable roots_{VLUnitTable::REUSE};
    // The slots of the named units by the hash of their names; a hash that
    // two names share is told apart by the units' own names.
    VLSlotIndex nameIndex_;
    std::unordered_map<std::string, s32> nameHints_;
    VLSlotIndex uidIndex_;
    // The unit made for a record being read enters uidIndex_ once the record
    // has given it its UID, rather than under the drawn one first and again
    // under the read one: -1 when none waits. A unit whose record brought no
    // UID keeps the drawn one, checked against the others only then.
    s32 uidUnlistedSlot_ = -1;
    VLUnit* selected_ = nullptr;
    VLUnit* selectedSub_ = nullptr;
    int runTimeCount_ = 0;
    int runTimeSerial_ = 0;
    std::vector<bool> closedByScript_;
    int closeMode_ = 0;
    u64 nextGeneration_ = 1;
    // Units closed since the last frame started: their objects stay, so that
    // a pointer held across a script call never dangles.
    std::vector<VLUnit*> closedUnits_;
    std::vector<VLUnit*> deleting_;

    std::array<std::vector<UpdateEntry>, 3> updateLists_;
    // The walk of the update collection, kept between frames so that a steady frame allocates nothing.
    VLUnitWalk<bool> collectWalk_;
    std::vector<IVLUnitFactoryListener*> listeners_;
    bool imageTaking_ = false;
    bool skipUnchanged_ = false;
    bool rootsSuppressed_ = false;
    // The root table holds exactly what RebuildRoots would make of it: every
    // unit without parent, in unit-table order. A unit made after that is
    // the table's last and so joins the end of the root table in order.
    bool rootsInTableOrder_ = false;
    std::size_t rootRebuilds_ = 0;
    // The rebuild count when the roots last started.
    std::size_t rootsStartedAt_ = 0;
    bool enablingRoots_ = false;
    bool copying_ = false;
    bool packingWholeState_ = false;
    bool check_ = false;
    int activeCount_ = 0;
    int changeMode_ = 0;
    // Moves whenever a class or an attribute is registered or updated, so
    // also whenever the class table may have moved in memory.
    u64 attributeRevision_ = 0;
    u64 changingAttribute_ = 0;
    VLScriptEvents* scriptEvents_ = nullptr;
    int currentElement_ = 0;
    int currentAttribute_ = 0;
    std::vector<PendingInclude> pendingIncludes_;
    bool unloadingFile_ = false;
    std::deque<std::string> queuedUnloads_;
    // The vlx files that took part in an inclusion, numbered, and for each the
    // files that included it with the number of each inclusion, in order: a
    // file led to a load when a chain of inclusions, each after the one before,
    // goes from it to the load. Memory grows with the inclusions alone.
    std::unordered_map<std::string, int> inclusionFiles_;
    std::vector<std::vector<std::pair<int, u64>>> includedBy_;
    // Whether each file has included another.
    std::vector<bool> includer_;
    u64 inclusionCount_ = 0;
    bool includeLoading_ = false;
    std::vector<VLUnitCursor*> cursors_;

    bool loading_ = false;
    bool editorSelection_ = false;
    int loadDepth_ = 0;
    VLUnitCloseWalk closeWalk_;
    std::size_t attributeBudget_ = 0;
    std::vector<FileClass> fileClasses_;
    // The attribute bytes of the record being read; kept between records so
    // that a load does not allocate for each.
    std::vector<u8> recordBytes_;
    std::unordered_map<s32, s32> classToFile_;
    // The UIDs of the XML records this load skipped.
    std::vector<u64> skippedUids_;
    std::vector<VLUnitRef*> pending_;
    std::vector<RefPlace> pendingPlaces_; // beside pending_
    std::vector<std::string> placeFiles_;
    VLXmlElement* valueElement_ = nullptr; // XML: the element whose value is being read
    VLXmlElement* saveUnitsElement_ = nullptr;
};

} // namespace vlx
