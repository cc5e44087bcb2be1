#pragma once
// The Lua binding: the script states of the system, the registry of engine
// script libraries bound into them on demand, the typed view of the Lua stack
// that hosts and modules use, and the reporting of script errors.
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "units/VLUnitScriptBinding.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"
#include "vlx/VLFileTime.h"
#include "vlx/VLLuaLibrary.h"
#include "VLLuaAttributeNames.h"
#include "VLLuaBlockPool.h"
#include "VLLuaErrorEcho.h"
#include "VLLuaQuitHook.h"
#include "VLLuaScriptEvents.h"
#include "VLLuaSelfTables.h"
#include "VLLuaTextCache.h"

#include <lua.hpp>

namespace vlx {

class VLUnit;
struct DynamicArrayAttribute;

class VLLua : public IVLModule, public VLUnitScriptBinding, public VLLuaLibrary, public Singleton<VLLua> {
public:
    typedef void (*ScriptHook)(const char* text);
    using Singleton<VLLua>::Instance;

    // One bound library function; the closures of every state point at it.
    struct LuaFunction {
        const char* name;
        LuaLibraryFunction function;
        VLLuaLibrary* library;
    };

    struct LuaLibraryEntry {
        std::string name;
        VLLuaLibrary* library;
        std::vector<LuaFunction*> functions; // made at the first opening
    };

    struct ClassFunctionEntry {
        std::string name;
        ClassFunction method;
        ClassProperty property;
        const char* usage; // null when the registration gave none
    };

    struct ActiveScriptCall {
        lua_State* state;
        int unitIndex;
        const char* functionName;
    };

    struct CallstackFrame {
        int line;
        std::string source;
        int unitIndex;
        std::string functionName;
    };

    struct LoadedScript {
        std::string path;
        lua_State* state;
        VLFileTime fileTime;
        void* owner; // the owner's script record, opaque to the binding
        // The key of the compiled code it shares with scripts of the same
        // text; null when its main chunk is its own.
        const std::string* sharedCode = nullptr;
        // The registry reference of its self table, made at its first call.
        int selfRef = LUA_NOREF;
    };

    // The members and data of a structure table.
    struct StructureView {
        const StructureMember* members;
        int count;
        const void* data;
        int size;
    };

    // Tables copied at the top level during one cross-state call:
    // {position in the calling state, position of the copy in the called state}.
    typedef std::vector<std::pair<int, int>> CopyFrame;

    // The tag of engine tables and its values.
    static constexpr const char* kTagField = "9B672F82";
    // Kept in a unit table's metatable: the generation of the unit it names.
    static constexpr const char* kGenerationField = "__unitgeneration";
    // The registry name of the metatable of objects made by PushObject.
    static constexpr const char* kObjectMetatable = "VLLua.Object";
    enum TableTag : int { TAG_UNIT = 0, TAG_STRUCTURE = 1, TAG_ATTRIBUTE_ARRAY = 2 };
    // Script runs the engine starts inside one another (events, script loads,
    // calls between units). Every script runs in a thread of its own, so Lua's
    // own limit never sees a chain of events that makes scripted units without end.
    static constexpr int kMaxScriptNesting = 100;
    // The largest block a script's memory may grow to; past it the script
    // gets "not enough memory" rather than the machine's memory.
    static constexpr size_t kMaxScriptBlock = size_t{1} << 30;
    // Once the program is asked to quit, no script block grows past this: a
    // library function that builds a large text in one instruction, out of
    // the quit hook's reach, stops with a memory error at its next growth.
    static constexpr size_t kMaxQuittingBlock = size_t{64} << 10;

    static constexpr u64 kScriptDirectoryId = 0x0051584A7596BEA0ull;
    static constexpr u64 kStartupScriptId = 0x005933CD930F18E8ull;
    static constexpr u64 kConstantsScriptId = 0x0048AD3C35558E70ull;
    static constexpr u64 kEventLoadingId = 0x0000193C795F2303ull;
    static constexpr u64 kLibraryDirectoriesId = 0x0040C5F87A9ADFF4ull;
    static constexpr u64 kLogOnDiskId = 0x0052B76CA53C6170ull;

    VLLua();
    ~VLLua() override;

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;

    // VLUnitScriptBinding
    int PushUnitProxy(lua_State* L, int unitIndex, lua_CFunction indexFunction,
                      lua_CFunction newindexFunction) override;
    int GetUpvalueIndex(lua_State* L) override;
    int PushObject(lua_State* L, LuaObject* object) override;
    LuaObject* ToObject(lua_State* L, int index) override;
    int RegisterClassConstants(int classIndex, const SLuaClassConstant* constants) override;
    int LoadScript(const std::string& path, lua_State** out, IVLUnit* ownerUnit, void* ownerRecord,
                   bool quiet) override;
    int SetSelf(lua_State* L, int unitIndex) override;
    // The unit at unitIndex lets go of its script: its self table of the
    // shared state goes too.
    void ForgetUnitSelf(int unitIndex);
    int PushUnitText(lua_State* L, int unitIndex, const std::string& text) override;
    int ExecuteFileFor(lua_State* L, const char* path, int pathKind, IVLUnit* owner) override;
    int CloseState(lua_State* L) override;
    int ReportScriptError(const char* file, int line, const char* text) override;
    VLUnit* CheckLiveUnit(lua_State* L, int unitIndex, u64 generation) override;
    const char* CallerScriptFile(lua_State* L) override { return GetScriptFile(L); }
    int CallerScriptLine(lua_State* L) override { return GetScriptLine(L); }
    int CheckMinArgs(lua_State* L, int n) override;

    // IVLLua
    int RegisterLibrary(const char* name, VLLuaLibrary* library) override;
    int UnregisterLibrary(const char* name) override;
    using IVLLua::RegisterClassFunction;
    using IVLLua::RegisterClassProperty;
    int RegisterClassFunction(int classIndex, const char* name, ClassFunction function, const char* usage) override;
    int RegisterClassProperty(int classIndex, const char* name, ClassProperty function, const char* usage) override;
    int CallGlobalFunction(lua_State* L, const char* name, int argCount) override;
    int CallUnitFunction(ScriptCall* call) override;
    LuaCallFrame* GetCurrentUnit() override;
    int GetType(lua_State* L, int position, LuaValueType* out) override;
    int GetTop(lua_State* L) override;
    int CheckArgCount(lua_State* L, int count, bool atLeast) override;
    int Pop(lua_State* L, int n) override;
    int PushNumber(lua_State* L, double value) override;
    double ToNumber(lua_State* L, int position) override;
    int PushString(lua_State* L, const char* text) override;
    const char* ToString(lua_State* L, int position) override;
    int PushBoolean(lua_State* L, bool value) override;
    bool ToBoolean(lua_State* L, int position) override;
    int PushUnit(lua_State* L, int unitIndex) override;
    int GetUnitIndex(lua_State* L, int position) override;
    int PushInteger(lua_State* L, int value) override;
    int ToInteger(lua_State* L, int position) override;
    int PushStructure(lua_State* L, const StructureMember* members, int count, const void* data, int size) override;
    int PushVector3(lua_State* L, const float* xyz) override;
    int PushNil(lua_State* L) override;
    int PushAttributeArray(lua_State* L, VLUnitRefArray* array, int unitIndex, unsigned attributeIndex) override;
    int ToUIntArray(lua_State* L, int position, std::vector<unsigned>* out) override;
    int ToIntArray(lua_State* L, int position, std::vector<int>* out) override;
    int ToStringArray(lua_State* L, int position, std::vector<std::string>* out) override;
    int PushHexString(lua_State* L, const u8* bytes, unsigned length) override;
    int ToHexBytes(lua_State* L, int position, u8* buffer, int length) override;
    int GetClassIndex(lua_State* L, int position) override;
    int NewTable(lua_State* L) override;
    int SetTable(lua_State* L) override;
    int ExecuteFile(lua_State* L, const char* path, int pathKind) override;
    int ReportError(lua_State* L, const char* message) override;
    int CheckUnitExists(lua_State* L, int unitIndex) override;
    int PopAll(lua_State* L) override;
    int PushNils(lua_State* L, int n) override;
    int FindUnitByName(lua_State* L, const std::string& text) override;
    bool GetFieldString(lua_State* L, int tablePosition, const char* key, std::string* out) override;
    bool GetFieldBoolean(lua_State* L, int tablePosition, const char* key, bool* out) override;
    bool GetFieldNumber(lua_State* L, int tablePosition, const char* key, float* out) override;
    bool GetFieldInteger(lua_State* L, int tablePosition, const char* key, int* out) override;
    bool GetFieldUInt(lua_State* L, int tablePosition, const char* key, unsigned* out) override;
    bool GetFieldUnit(lua_State* L, int tablePosition, const char* key, int* unitIndex) override;
    int ArgError(lua_State* L, int argNumber) override;

    // VLLuaLibrary ("VLLua")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // ---- states
    // A state over the engine allocator with no library opened.
    lua_State* NewState();
    // A script thread ready for a script, as LoadScript makes them; CloseState closes it.
    lua_State* NewScriptState();
    // True for a live thread made by NewScriptState.
    bool IsScriptThread(lua_State* L);
    // True for any thread of the state scripts share.
    bool InScriptsState(lua_State* L);
    // What every script state gets: "VLLua" with its constants, "package" with
    // modules of its own, and in editor mode the debugger hook.
    int PrepareScriptState(lua_State* L);
    int RunConstantsScript(const std::string& path);
    // CallUnitFunction for a caller that holds the unit object behind the
    // call's unit (VLUnit::Of of it) already; null when it does not. values:
    // for a call of one unit, argumentCount numbers and booleans that the
    // call pushes itself, none of them on the stack; null when the arguments
    // are pushed.
    int CallUnitFunctionOf(ScriptCall* call, VLUnit* object, const SScriptArg* values = nullptr);
    int CallUnitFunctionOnce(ScriptCall* call, VLUnit* object = nullptr, const SScriptArg* values = nullptr);
    // CallUnitFunction of the unit's script with n numbers and booleans and no
    // result asked; 0 when the function ran.
    int CallUnitEvent(VLUnit* unit, const char* name, int n, const SScriptArg* values);
    // Pushes n numbers and booleans (SCRIPT_ARG_INTEGER, _FLOAT, _BOOLEAN) as they are.
    static void PushPlainValues(lua_State* L, const SScriptArg* values, int n)
    {
        // An update's two floats, the values most calls take, go without the loop.
        if (n == 2 && values[0].type == SCRIPT_ARG_FLOAT && values[1].type == SCRIPT_ARG_FLOAT) {
            lua_pushnumber(L, values[0].number);
            lua_pushnumber(L, values[1].number);
            return;
        }
        for (int i = 0; i < n; ++i) {
            if (values[i].type == SCRIPT_ARG_FLOAT) {
                lua_pushnumber(L, values[i].number);
            } else if (values[i].type == SCRIPT_ARG_INTEGER) {
                lua_pushnumber(L, values[i].integer);
            } else {
                lua_pushboolean(L, values[i].boolean);
            }
        }
    }
    int ClosePendingStates();
    const std::unordered_map<lua_State*, LoadedScript>& GetLoadedScripts() const { return loadedScripts_; }
    lua_State* GetConstantsState() const { return constantsState_; }

    // ---- libraries
    int OpenEngineLibrary(lua_State* L, size_t row);
    int OpenEngineLibraryByName(lua_State* L, const char* name);
    int PushLibraryConstants(lua_State* L, size_t row);
    int ClearLibraryFunctions();
    int SetPackagePath(lua_State* L);
    static int OpenPackage(lua_State* L);
    // Puts getmetatable and setmetatable of the thread's globals in front of
    // the base library's, after it was opened.
    static void HideGlobalsMetatable(lua_State* L);
    // Calls upvalue 1 with the arguments while upvalue 2 stands as the table of
    // loaded modules: Lua keeps that table once per Lua state, and the scripts
    // sharing one must not see one another's modules.
    static int CallWithModules(lua_State* L);
    // Runs open(name) with the script's own modules table standing as Lua's.
    int OpenWithOwnModules(lua_State* L, lua_CFunction open, const char* name);
    // The same with the modules table on top of the stack, left there.
    static void OpenWithOwnModulesTable(lua_State* L, lua_CFunction open, const char* name);
    static int PackageLoader(lua_State* L);
    static int LuaFunctionTrampoline(lua_State* L);
    const std::vector<LuaLibraryEntry>& GetLibraries() const { return libraries_; }
    // The script methods, properties and constants registered for a class
    // itself (not those it inherits); empty for a class with none.
    std::vector<ClassFunctionEntry> GetClassMethods(int classIndex) const;
    std::vector<ClassFunctionEntry> GetClassProperties(int classIndex) const;
    std::vector<SLuaClassConstant> GetClassConstants(int classIndex) const;

    // ---- errors
    int WriteErrorText(const std::string& text);
    // Script errors reach the script hook or loglua.txt: a hook is set, the
    // core is in editor mode, or LogOnDisk is on.
    bool IsReportingEnabled();
    std::string ExpandShortSource(const std::string& text);
    static const char* GetScriptFile(lua_State* L);
    static int GetScriptLine(lua_State* L);
    int GetCallstack(std::vector<CallstackFrame>* out);
    void SetScriptHook(ScriptHook hook) { scriptHook_ = hook; }

    // ---- engine tables
    // The unit at the index when it is still the one of that generation and
    // not closed; null otherwise (CheckLiveUnit reports it).
    VLUnit* LiveUnit(int unitIndex, u64 generation);
    // The generation a unit table at position was made for; 0 for none.
    static u64 GetUnitGeneration(lua_State* L, int position);
    VLLuaScriptEvents* ScriptEvents() { return &scriptEvents_; }
    int PushClassMethod(lua_State* L, IVLUnit* unit, const char* name);
    int CallClassProperty(lua_State* L, IVLUnit* unit, const char* name, bool read);
    int AccessDynamicAttribute(lua_State* L, IVLUnit* unit, const char* name, bool read);
    int LoadClassConstants(lua_State* L, int classIndex);
    // False when the value at position is not a structure table.
    static bool GetStructure(lua_State* L, int position, StructureView* out);
    // Reads the raw tag of the table at position; -1 when it carries none.
    static int GetTableTag(lua_State* L, int position);

    // ---- values across states
    int CopyValue(lua_State* from, lua_State* to, int position, int depth, int target);
    // CopyValue that tells whether the value was copied whole; a value that
    // was not leaves nothing on `to`.
    bool CopyWhole(lua_State* from, lua_State* to, int position, int depth, int target);
    // Copies the n values from position first on as a call's arguments; when
    // one cannot be copied whole, none stays on `to` and the call is to be refused.
    bool CopyArguments(lua_State* from, lua_State* to, int first, int n);
    int CopyValues(lua_State* from, lua_State* to, int n, bool fromTop);
    int CopyBackTables(lua_State* from, lua_State* to);
    void PushCopyFrame() { copyFrames_.emplace_back(); }
    void PopCopyFrame() { copyFrames_.pop_back(); }
    CopyFrame* CurrentCopyFrame() { return copyFrames_.empty() ? nullptr : &copyFrames_.back(); }

    // ---- the running calls
    // The script calls under way, the outermost first; the frames of main
    // chunks run for their owner are none of them.
    std::vector<ActiveScriptCall> GetActiveCalls() const;
    int GetCallDepth() const { return callDepth_; }
    const char* GetCurrentFunctionName() const { return currentFunctionName_; }
    const std::string& GetLastCalledFunction() const { return lastCalledFunction_; }
    // The name of a unit class; empty for an index that names none.
    static std::string ClassName(int classIndex);

    // ---- settings
    const std::string& GetScriptDirectory() const { return scriptDirectory_; }
    const std::string& GetStartupScript() const { return startupScript_; }
    const std::string& GetLibraryDirectories() const { return libraryDirectories_; }
    bool GetLogOnDisk() const { return logOnDisk_; }
    void SetLibraryDirectories(const std::string& text) { libraryDirectories_ = text; }
    void SetScriptDirectory(const std::string& text) { scriptDirectory_ = text; }
    void SetLogOnDisk(bool on) { logOnDisk_ = on; }

    static u64 ParseHexId(const char* text);
    static void* LuaAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize);
    // Whether a script block may grow from oldSize to newSize; shrinking always may.
    static bool MayGrowScriptBlock(size_t oldSize, size_t newSize);
    IVLFile* FileSystem();

private:
    int RegisterProperties();
    int OpenScriptLog(VLFileHandle* out);
    bool ReadScriptFile(const std::string& path, std::string* out, int* openError);
    int LoadScriptNested(const std::string& path, lua_State** out, IVLUnit* ownerUnit, void* ownerRecord, bool quiet);
    // Counts one more nested script run; false (reported) beyond the limit.
    bool EnterNesting(const char* name)
    {
        if (nesting_ >= kMaxScriptNesting) return ReportNesting(name);
        ++nesting_;
        return true;
    }
    bool ReportNesting(const char* name);
    // lua_pcall with no message handler, the state marked as the one running.
    // Inline: every script call makes one.
    int ProtectedCall(lua_State* L, int argumentCount, int resultCount)
    {
        lua_State* previous = VLLuaQuitHook::Enter(L);
        const int status = lua_pcall(L, argumentCount, resultCount, 0);
        VLLuaQuitHook::Leave(L, previous);
        if (status != 0) EchoRaisedError(L);
        return status;
    }
    // Every error a script raises while it runs is written out, whatever the
    // caller does with it; a script stopped because the program is quitting
    // made no error of its own. The error is on top of L.
    void EchoRaisedError(lua_State* L);
    // ProtectedCall with the script's own modules table standing as Lua's.
    int ProtectedCallWithOwnModules(lua_State* L, int argumentCount, int resultCount);
    // Pushes the script's own modules table, made on first need; nil for
    // another state.
    static void PushOwnModules(lua_State* L);
    bool OpenPackageOnce(lua_State* L);
    // Makes at once what the globals would make on first use.
    void OpenLazyGlobals(lua_State* L);
    // __index of script globals: "VLLua", "package", "require" and "module".
    static int LazyGlobal(lua_State* L);
    static int ScriptGetMetatable(lua_State* L);
    static int ScriptSetMetatable(lua_State* L);
    // A thread of the one Lua state scripts share, with globals of its own;
    // null when no memory is left.
    lua_State* NewScriptThread();
    // Drops a script thread: its globals and everything only they reach are
    // collected with the shared state's garbage.
    void ReleaseScriptThread(lua_State* L);
    // Closes the shared state once no script thread is left in it.
    void CloseSharedStateWhenEmpty();
    // Every state the debugger may step in closes through here.
    void CloseLuaState(lua_State* L);
    // Pushes a script's main chunk, made from code compiled once for every
    // script of the same name and text; *shared is the code's key, or null
    // when the chunk was compiled for this script alone. Lua's load status.
    int LoadMainChunk(lua_State* L, const std::string& chunk, const std::string& text, const std::string** shared);
    void ReleaseSharedCode(const std::string* shared);
    // Which unit event a called function's name is, or -1.
    int CalledEvent(const char* name) const;
    // lua_getglobal of a called function's name; whether it pushed a
    // function. event: CalledEvent(name). scripts: L is a thread of the
    // shared scripts state.
    bool PushCalledFunction(lua_State* L, const char* name, int event, bool scripts);
    // The function found is the last one called. Most calls repeat the
    // previous event: its name is copied only when it changes.
    void NoteCalledFunction(const char* name, int event)
    {
        if (event >= 0 && event == lastCalledEvent_) return;
        lastCalledFunction_ = name;
        lastCalledEvent_ = event;
    }
    // SetSelf, knowing whether L is a thread of the shared scripts state.
    // Inline for a unit's call in the shared state: a class script's every event.
    void SetSelfIn(lua_State* L, int unitIndex, bool scripts)
    {
        if (!scripts || unitIndex < 0) {
            SetThreadSelf(L, unitIndex, scripts);
            return;
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, selfKeys_[1]);
        unitSelves_.Push(L, unitIndex, NewUnitSelfTable);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    // SetSelfIn of the thread's own self table, its uidx the unit's.
    void SetThreadSelf(lua_State* L, int unitIndex, bool scripts);
    // Pushes the self table of the thread, made on its first need; SetSelfIn
    // reaches that of the thread it served last itself.
    void PushSelfTable(lua_State* L, bool scripts);
    // Pushes a new self table: its metatable and tag, and for a unit of the
    // shared state its index.
    static void NewSelfTable(lua_State* L);
    static void NewUnitSelfTable(lua_State* L, int unitIndex);
    // object: VLUnit::Of(unit) when the caller knows it, else null (found at need).
    void PushFrame(IVLUnit* unit, VLUnit* object, int unitIndex, int classIndex, lua_State* L, const char* name);
    void PopFrame()
    {
        if (currentFrame_) currentFrame_ = currentFrame_->outer;
    }
    int CallInClassState(ScriptCall* call, int argumentCount);
    // CallUnitEvent through CallUnitFunctionOf, in the state found for the unit.
    int CallUnitEventProfiled(VLUnit* unit, const char* name, int n, const SScriptArg* values, lua_State* L,
                              bool shared);
    // CallUnitEvent's call of a function its unit's own state lacks.
    int CallEventInClassState(VLUnit* unit, const char* name, int n, const SScriptArg* values, lua_State* L);
    // Logs the error on top of L and pops it; the result of a call that raised it.
    int ReportCallError(lua_State* L);
    bool FindClassEntry(const std::vector<std::vector<ClassFunctionEntry>>& table, int classIndex,
                        const char* name, const ClassFunctionEntry** out);
    int ClassParent(int classIndex);
    void PushUnitTable(lua_State* L, int unitIndex, lua_CFunction index, lua_CFunction newindex);
    // The key is the text of the value at stack position 2 (the key of
    // __index and __newindex), null when it has none; object is the unit
    // object behind unit (VLUnit::Of), null for none; scripts tells whether L
    // is a thread of the shared scripts state (InScriptsStateOfCall).
    int ResolveUnitKey(lua_State* L, IVLUnit* unit, VLUnit* object, const char* key, bool scripts);
    // ResolveUnitKey for a name that is no attribute of the unit's class.
    int ResolveOtherKey(lua_State* L, IVLUnit* unit, VLUnit* object, const char* key);
    // scripts: InScriptsStateOfCall(L).
    int WriteUnitKey(lua_State* L, IVLUnit* unit, VLUnit* object, const char* key, bool scripts);
    // WriteUnitKey for a name that is no attribute of the unit's class.
    int WriteOtherKey(lua_State* L, IVLUnit* unit, const char* key);
    int ReportNullUnit(lua_State* L, const char* key);
    // A script error to standard error, whatever the project's script log settings.
    void EchoScriptError(const char* text);
    // A script file that does not open, to standard error once per file.
    void EchoMissingScript(const std::string& path, IVLUnit* ownerUnit);
    // place is "file:line"; echoNote is added to the standard-error line only.
    int ReportAtPlace(const std::string& place, const std::string& message, const std::string& echoNote = "");
    int LogRaisedError(lua_State* L, const char* text);
    static std::string CallerPlace(lua_State* L);
    int ReportArgCountError(lua_State* L);
    // Runs a main chunk or file for owner (may be null): its call frame on
    // top, so that self reaches it, and owner held meanwhile.
    int RunForOwner(IVLUnit* owner, const std::function<int()>& run);
    // The engine function running on L as a script names it ("VLLua.IsFunctionExists",
    // "unit.SetAnimation"); empty when none is running.
    std::string RunningFunctionName(lua_State* L);

    static int UnitIndex(lua_State* L);
    static int UnitNewIndex(lua_State* L);
    static int SelfIndex(lua_State* L);
    static int SelfNewIndex(lua_State* L);
    static int MethodClosure(lua_State* L);
    static int ScriptFunctionClosure(lua_State* L);
    static int UnitArrayIndex(lua_State* L);
    static int DynamicArrayIndex(lua_State* L);
    static int DynamicArrayNewIndex(lua_State* L);
    DynamicArrayAttribute* FindDynamicElement(lua_State* L, VLUnit** unit, size_t* element);
    static int UnitArrayNewIndex(lua_State* L);
    VLUnitRefArray* FindUnitArray(lua_State* L, VLUnit** unit, int* attribute);
    // A non-negative element number from the key at position, or a report.
    bool ReadElementNumber(lua_State* L, int position, int* out);
    int Broadcast(ScriptCall* call);
    static int NullUnitIsNull(lua_State* L);
    static int StructureIndex(lua_State* L);
    static int StructureNewIndex(lua_State* L);
    static int StructureGc(lua_State* L);
    static int ObjectGc(lua_State* L);

    // A call's frame, with the unit object behind its unit given by the
    // caller or found once for the call, at the first attribute its self
    // reaches, rather than at every one: the object stays the same while
    // the call runs.
    // Whether its state is a thread of the shared scripts state is found once
    // too. The frames are made once per depth and kept: a frame stays where
    // it is while calls come and go, and its outer frame is the one below it
    // for good, so that a push and a pop only move currentFrame_.
    struct UnitCallFrame {
        LuaCallFrame face;
        VLUnit* object = nullptr;
        bool objectFound = false;
        lua_State* state = nullptr;
        bool inScripts = false;
        // A script call, listed among the active calls with its unit's index
        // and function; a main chunk run for its owner is not.
        bool listed = false;
        int unitIndex = -1;
        const char* functionName = nullptr;
        UnitCallFrame* outer = nullptr;
        // The frame of the next depth, once a call went that deep.
        UnitCallFrame* inner = nullptr;
    };
    // The running call's frame; null outside calls.
    UnitCallFrame* CurrentFrame() { return currentFrame_; }
    // The frame of the depth after the running call's, made at the first need.
    UnitCallFrame* NextFrame()
    {
        UnitCallFrame* next = currentFrame_ ? currentFrame_->inner : firstFrame_;
        return next ? next : AddFrame();
    }
    UnitCallFrame* AddFrame();
    // A frame for a main chunk run for owner, which self reaches.
    void PushOwnerFrame(IVLUnit* owner);
    // InScriptsState, answered by the running call's frame when L is its state.
    bool InScriptsStateOfCall(lua_State* L) { return InScriptsStateOf(CurrentFrame(), L); }
    // InScriptsState, answered by frame (null for none) when L is its state.
    bool InScriptsStateOf(const UnitCallFrame* frame, lua_State* L)
    {
        return frame && frame->state == L ? frame->inScripts : InScriptsState(L);
    }
    // VLUnit::Of of the frame's unit: found at the first access, kept after.
    static VLUnit* FrameObject(UnitCallFrame* frame)
    {
        return frame->objectFound ? frame->object : FindFrameObject(frame);
    }
    static VLUnit* FindFrameObject(UnitCallFrame* frame);

    std::vector<LuaLibraryEntry> libraries_;
    // Every frame made, the outermost first.
    std::vector<std::unique_ptr<UnitCallFrame>> callFrames_;
    // The frame of the outermost depth, once made.
    UnitCallFrame* firstFrame_ = nullptr;
    // The running call's frame, reached at every access of self.
    UnitCallFrame* currentFrame_ = nullptr;
    // The live script threads, by thread.
    std::unordered_map<lua_State*, LoadedScript> loadedScripts_;
    // The Lua state whose threads every loaded script runs in.
    lua_State* scriptsState_ = nullptr;
    // Code compiled once per script name and text, in the shared state's
    // registry, with the number of loaded scripts running it.
    struct SharedCode {
        int reference;
        int users;
    };
    std::unordered_map<std::string, SharedCode> sharedCode_;
    // The shared state's registry, and the unit events' names as strings of
    // it, made with it: a frame calls one event in thousands of scripts.
    const void* scriptsRegistry_ = nullptr;
    int eventNames_[6] = {};
    // The keys SetSelf writes at every call ("uidx" of self, the global "self"), made once likewise.
    int selfKeys_[2] = {};
    // The thread SetSelf served last and its self table's reference: the
    // units of a class share one thread.
    lua_State* selfThread_ = nullptr;
    int selfThreadRef_ = LUA_NOREF;
    // The loaded script's thread a call was made on last: the next call on
    // it needs no look at its registry.
    lua_State* framedThread_ = nullptr;
    int scriptThreads_ = 0;
    // The shared state's allocator: its slabs go back once the state is closed.
    VLLuaBlockPool scriptsPool_;
    // The attributes the shared state's names reach, per class.
    VLLuaAttributeNames attributeNames_;
    // The text attributes the shared state's scripts read last, per unit.
    VLLuaTextCache unitTexts_;
    // The self tables of the shared state's units.
    VLLuaSelfTables unitSelves_;
    std::string scriptDirectory_;
    std::string startupScript_;
    std::string constantsScript_;
    std::string libraryDirectories_;
    bool eventLoading_ = false;
    bool logOnDisk_ = false;
    ScriptHook scriptHook_ = nullptr;
    std::vector<std::vector<ClassFunctionEntry>> classMethods_;
    std::vector<std::vector<ClassFunctionEntry>> classProperties_;
    std::deque<CopyFrame> copyFrames_;
    int callDepth_ = 0;
    // Script runs in progress: calls and the main chunks of scripts being loaded.
    int nesting_ = 0;
    const char* currentFunctionName_ = nullptr;
    lua_State* constantsState_ = nullptr;
    std::vector<std::vector<SLuaClassConstant>> classConstants_;
    std::string lastCalledFunction_;
    // The unit event lastCalledFunction_ names, or -1.
    int lastCalledEvent_ = -1;
    std::vector<lua_State*> pendingCloses_;
    // Script threads closed during a call, dropped after the outermost one.
    std::vector<lua_State*> pendingThreads_;
    // Whether pendingCloses_ or pendingThreads_ holds a state.
    bool closesPending_ = false;
    IVLFile* file_ = nullptr;
    bool freshLog_ = true;
    // Records of unregistered libraries: states that opened them still hold
    // closures that point at them, so they live until the next clear.
    std::vector<LuaFunction*> retiredFunctions_;
    VLLuaScriptEvents scriptEvents_;
    VLLuaErrorEcho errorEcho_;
    // The script files EchoMissingScript named since the project started.
    std::set<std::string> missingScripts_;
    // The userdata blocks made by PushObject whose object is alive, and that object.
    std::unordered_map<const void*, LuaObject*> liveObjects_;
};

} // namespace vlx
