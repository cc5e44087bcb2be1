#include "VLLua.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include "core/HostCore.h"
#include "ScriptDebugger.h"
#include "VLLuaFileLoader.h"
#include "VLLuaQuitHook.h"
#include "VLLuaUtils.h"
#include "core/VLAllocatorSetup.h"
#include "core/VLCore.h"
#include "core/VLProfiler.h"
#include "core/VLQuitRequest.h"
#include "files/VLByteOrderMark.h"
#include "files/VLReadWholeFile.h"
#include "platform/os/OsPath.h"
#include "core/VLPropertyRow.h"
#include "core/VLTimer.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

namespace {

// The result of a script state whose file compiled or ran with an error.
constexpr int kScriptLoadError = 0xE0000;
// The result of a called function that raised an error.
constexpr int kScriptCallError = 0xE0001;

LuaCallFrame g_noFrame = {nullptr, -1};

constexpr int kEvents = static_cast<int>(std::size(VLUnit::kScriptEvents));
// Values a unit event pushes into the free room of an empty stack: with its
// function and the making of a unit's self table, well inside LUA_MINSTACK.
constexpr int kValuesInFreeRoom = LUA_MINSTACK / 2;

} // namespace

VLLua::VLLua() = default;

VLLua::~VLLua()
{
    if (VLUnitFactory* factory = VLUnitFactory::Instance(); factory && factory->ScriptEvents() == &scriptEvents_)
        factory->SetScriptEvents(nullptr);
    ClosePendingStates();
    if (constantsState_) lua_close(constantsState_);
    if (scriptsState_) CloseLuaState(scriptsState_);
    ClearLibraryFunctions();
}

int VLLua::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLLua>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLLua::Init(int stage)
{
    switch (stage) {
    case 0:
        scriptHook_ = nullptr;
        constantsState_ = nullptr;
        logOnDisk_ = false;
        if (!ScriptDebugger::Instance()) new ScriptDebugger();
        if (!VLLuaUtils::Instance()) new VLLuaUtils();
        if (libraries_.empty() || libraries_[0].name != "VLLua") RegisterLibrary("VLLua", this);
        if (VLUnitFactory* factory = VLUnitFactory::Instance()) factory->SetScriptEvents(&scriptEvents_);
        VLQuitRequest::SetInterrupt(VLLuaQuitHook::Interrupt);
        break;
    case 1:
        freshLog_ = true;
        file_ = HostQuery<IVLFile>();
        break;
    case 2:
        scriptDirectory_ = "script\\";
        startupScript_ = "startup.lua";
        constantsScript_ = "constants.lua";
        libraryDirectories_ = "libraries\\";
        eventLoading_ = false;
        RegisterProperties();
        if (ScriptDebugger* debugger = ScriptDebugger::Instance()) debugger->ClearBreakpoints();
        callDepth_ = 0;
        currentFunctionName_ = nullptr;
        for (UnitCallFrame* frame = currentFrame_; frame; frame = frame->outer) frame->listed = false;
        break;
    case 3: {
        RegisterLibrary("VLUtils", VLLuaUtils::Instance());
        RunConstantsScript(scriptDirectory_ + constantsScript_);
        lua_State* startup = nullptr;
        LoadScript(scriptDirectory_ + startupScript_, &startup, nullptr, nullptr, true);
        CloseState(startup);
        break;
    }
    default:
        break;
    }
    return 0;
}

int VLLua::Release(int stage)
{
    if (stage == 2 || stage == 3) {
        ClosePendingStates();
        CloseSharedStateWhenEmpty();
        ClearLibraryFunctions();
        errorEcho_.Flush();
        missingScripts_.clear();
        if (constantsState_) lua_close(constantsState_);
        constantsState_ = nullptr;
        if (stage == 2) {
            classConstants_.clear();
            freshLog_ = true;
        } else {
            delete VLLuaUtils::Instance();
            delete ScriptDebugger::Instance();
            VLQuitRequest::SetInterrupt(nullptr);
        }
    }
    return 0;
}

int VLLua::RegisterProperties()
{
    // Both script keys are bound to the startup script's name on purpose: a
    // project that stores both ends with the one applied last.
    const VLPropertyRow rows[] = {
        {&scriptDirectory_, VL_PROP_STRING, "Script directory", "ScriptDirectory", kScriptDirectoryId, 2},
        {&startupScript_, VL_PROP_STRING, "Startup script", "StartupScript", kStartupScriptId, 1},
        {&startupScript_, VL_PROP_STRING, "Constants script", "ConstantsScript", kConstantsScriptId, 1},
        {&eventLoading_, VL_PROP_BOOL, "OnInit/OnEnable called during loading", "EventLoading", kEventLoadingId, 0},
        {&libraryDirectories_, VL_PROP_STRING, "Library directories", "LibraryDirectories", kLibraryDirectoriesId, 4},
        {&logOnDisk_, VL_PROP_BOOL, "Log On Disk", "LogOnDisk", kLogOnDiskId, 0},
    };
    RegisterPropertyRows("Script", rows);
    return 0;
}

// ---------------------------------------------------------------- registries

int VLLua::RegisterLibrary(const char* name, VLLuaLibrary* library)
{
    const std::string wanted = name ? name : "";
    // Libraries registered again at every project load would otherwise grow
    // the registry by one entry per reload.
    for (const LuaLibraryEntry& entry : libraries_)
        if (entry.name == wanted && entry.library == library) return 0;
    libraries_.push_back({wanted, library, {}});
    return 0;
}

int VLLua::UnregisterLibrary(const char* name)
{
    const std::string wanted = name ? name : "";
    for (auto it = libraries_.begin(); it != libraries_.end(); ++it) {
        if (it->name != wanted) continue;
        retiredFunctions_.insert(retiredFunctions_.end(), it->functions.begin(), it->functions.end());
        libraries_.erase(it);
        return 0;
    }
    return 4;
}

int VLLua::ClearLibraryFunctions()
{
    for (LuaLibraryEntry& entry : libraries_) {
        for (LuaFunction* function : entry.functions) delete function;
        entry.functions.clear();
    }
    for (LuaFunction* function : retiredFunctions_) delete function;
    retiredFunctions_.clear();
    return 0;
}

int VLLua::RegisterClassFunction(int classIndex, const char* name, ClassFunction function, const char* usage)
{
    if (classIndex < 0 || !name) return 3;
    if (classMethods_.size() < static_cast<size_t>(classIndex) + 1) classMethods_.resize(classIndex + 1);
    // Classes declare themselves again at every project load.
    for (const ClassFunctionEntry& entry : classMethods_[classIndex])
        if (entry.name == name && entry.method == function) return 0;
    classMethods_[classIndex].push_back({name, function, nullptr, usage});
    return 0;
}

int VLLua::RegisterClassProperty(int classIndex, const char* name, ClassProperty function, const char* usage)
{
    if (classIndex < 0 || !name) return 3;
    if (classProperties_.size() < static_cast<size_t>(classIndex) + 1) classProperties_.resize(classIndex + 1);
    for (const ClassFunctionEntry& entry : classProperties_[classIndex])
        if (entry.name == name && entry.property == function) return 0;
    classProperties_[classIndex].push_back({name, nullptr, function, usage});
    return 0;
}

int VLLua::RegisterClassConstants(int classIndex, const SLuaClassConstant* constants)
{
    if (classIndex < 0) return 3;
    if (classConstants_.size() < static_cast<size_t>(classIndex) + 1) classConstants_.resize(classIndex + 1);
    for (; constants && constants->name; ++constants) classConstants_[classIndex].push_back(*constants);
    return 0;
}

// ---------------------------------------------------------------- states

bool VLLua::MayGrowScriptBlock(size_t oldSize, size_t newSize)
{
    if (newSize <= oldSize) return true;
    if (newSize > kMaxScriptBlock) return false;
    return newSize <= kMaxQuittingBlock || !VLQuitRequest::IsPending();
}

// Lua hands the old size of a block it resizes, and 0 (or a type tag) for a new one.
void* VLLua::LuaAlloc(void*, void* ptr, size_t oldSize, size_t newSize)
{
    if (!MayGrowScriptBlock(ptr ? oldSize : 0, newSize)) return nullptr;
    const VLAllocator& allocator = InstalledAllocator();
    if (allocator.Realloc) {
        void* block = allocator.Realloc(ptr, newSize);
        return newSize == 0 ? nullptr : block;
    }
    if (newSize == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, newSize);
}

lua_State* VLLua::NewState() { return lua_newstate(LuaAlloc, nullptr); }

IVLFile* VLLua::FileSystem()
{
    if (!file_) file_ = HostQuery<IVLFile>();
    return file_;
}

// "VLLua" and "package" (with require and module) are made on first use, by
// the globals' metatable: most scripts never touch package.
int VLLua::PrepareScriptState(lua_State* L)
{
    PushLibraryConstants(L, 0);
    IVLCore* core = HostCore();
    if (core && core->IsEditorMode())
        lua_sethook(L, ScriptDebugger::LuaHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    return 0;
}

bool VLLua::ReadScriptFile(const std::string& path, std::string* out, int* openError)
{
    const int result = ReadWholeFile(FileSystem(), path, out);
    if (result != 0 && result != VL_E_READ) {
        *openError = result;
        return false;
    }
    SkipByteOrderMark(out);
    // Scripts written on Windows keep their line numbers.
    std::replace(out->begin(), out->end(), '\r', ' ');
    return true;
}

int VLLua::LoadScript(const std::string& path, lua_State** out, IVLUnit* ownerUnit, void* ownerRecord, bool quiet)
{
    if (!EnterNesting(path.c_str())) return kScriptLoadError;
    const int result = LoadScriptNested(path, out, ownerUnit, ownerRecord, quiet);
    --nesting_;
    return result;
}

bool VLLua::ReportNesting(const char* name)
{
    ReportError(nullptr, ("Script calls nested too deeply (more than " + std::to_string(kMaxScriptNesting) + ") : " +
                          (name ? name : ""))
                             .c_str());
    return false;
}

int VLLua::LoadScriptNested(const std::string& path, lua_State** out, IVLUnit* ownerUnit, void* ownerRecord,
                            bool quiet)
{
    std::string absolute = path;
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>())
        serialize->GetAbsolutePath(ownerUnit ? ownerUnit->GetIndex() : -1, path, &absolute);
    std::string text;
    int openError = 0;
    if (!ReadScriptFile(absolute, &text, &openError)) {
        if (!quiet) {
            if (IVLLog* log = HostQuery<IVLLog>()) log->Error(("Unable to open " + absolute).c_str(), openError);
            EchoMissingScript(absolute, ownerUnit);
        }
        return openError;
    }
    lua_State* L = NewScriptState();
    if (!L) return kScriptLoadError;
    const std::string chunk = "@" + absolute;
    const std::string* sharedCode = nullptr;
    if (LoadMainChunk(L, chunk, text, &sharedCode) != 0) {
        EchoScriptError(lua_tostring(L, -1));
        if (!quiet) LogRaisedError(nullptr, lua_tostring(L, -1));
        ReleaseScriptThread(L);
        return kScriptLoadError;
    }
    const int mainChunk = lua_gettop(L);
    LoadedScript record{absolute, L, VLFileTime(), ownerRecord, sharedCode};
    IVLCore* core = HostCore();
    if (core && core->IsEditorMode() && FileSystem()) FileSystem()->GetFileTime(absolute, &record.fileTime);
    if (ownerUnit) SetSelf(L, ownerUnit->GetIndex());
    lua_settop(L, mainChunk);
    const int status = RunForOwner(ownerUnit, [&] { return ProtectedCallWithOwnModules(L, 0, 0); });
    if (status != 0) {
        if (!quiet) LogRaisedError(nullptr, lua_tostring(L, -1));
        // A state whose main chunk failed is of no use to anyone.
        ReleaseSharedCode(sharedCode);
        ReleaseScriptThread(L);
        return kScriptLoadError;
    }
    loadedScripts_.emplace(L, std::move(record));
    *out = L;
    return 0;
}

// Without the script a unit does nothing it was made to do, and the log may
// be off: whoever started the program is told, once for each file.
void VLLua::EchoMissingScript(const std::string& path, IVLUnit* ownerUnit)
{
    if (!missingScripts_.insert(path).second) return;
    IVLFile* file = FileSystem();
    const char* reason = file && !file->Exists(path) ? "the file is missing" : "the file does not open";
    const std::string* name = ownerUnit ? ownerUnit->GetName() : nullptr;
    const std::string owner = name ? " (the script of unit " + *name + ")" : std::string();
    std::fprintf(stderr, "Unable to open %s : %s%s\n", vlos::ResolvePath(path).c_str(), reason, owner.c_str());
    std::fflush(stderr);
}

int VLLua::RunConstantsScript(const std::string& path)
{
    if (constantsState_) lua_close(constantsState_);
    constantsState_ = nullptr;
    std::string absolute = path;
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(-1, path, &absolute);
    lua_State* L = NewState();
    if (!L) return 1;
    const int loaded = VLLuaFileLoader::LoadFile(L, absolute);
    if (loaded != 0) {
        // A missing file is no error: the constants script is optional.
        if (loaded == LUA_ERRSYNTAX) EchoScriptError(lua_tostring(L, -1));
        lua_close(L);
        return 1;
    }
    constantsState_ = L;
    if (ProtectedCall(L, 0, 0) != 0) {
        LogRaisedError(nullptr, lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return 0;
}

// A state in use by a call in progress stays until the outermost call ends.
int VLLua::CloseState(lua_State* L)
{
    if (!L) return 0;
    if (const auto loaded = loadedScripts_.find(L); loaded != loadedScripts_.end()) {
        ReleaseSharedCode(loaded->second.sharedCode);
        if (loaded->second.selfRef != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, loaded->second.selfRef);
        loadedScripts_.erase(loaded);
    }
    if (selfThread_ == L) {
        selfThread_ = nullptr;
        selfThreadRef_ = LUA_NOREF;
    }
    if (framedThread_ == L) framedThread_ = nullptr;
    if (InScriptsState(L)) {
        // A thread closed before is left alone: closing it would close them all.
        if (!IsScriptThread(L)) return 0;
        if (callDepth_ == 0) {
            ReleaseScriptThread(L);
        } else if (std::find(pendingThreads_.begin(), pendingThreads_.end(), L) == pendingThreads_.end()) {
            pendingThreads_.push_back(L);
            closesPending_ = true;
        }
    } else if (callDepth_ == 0) {
        CloseLuaState(L);
    } else if (std::find(pendingCloses_.begin(), pendingCloses_.end(), L) == pendingCloses_.end()) {
        pendingCloses_.push_back(L);
        closesPending_ = true;
    }
    return 0;
}

void VLLua::CloseLuaState(lua_State* L)
{
    if (ScriptDebugger* debugger = ScriptDebugger::Instance()) debugger->ForgetState(L);
    lua_close(L);
}

int VLLua::ClosePendingStates()
{
    if (pendingCloses_.empty() && pendingThreads_.empty()) return 0;
    std::vector<lua_State*> pending;
    pending.swap(pendingCloses_);
    for (lua_State* L : pending) CloseLuaState(L);
    pending.clear();
    pending.swap(pendingThreads_);
    for (lua_State* L : pending) ReleaseScriptThread(L);
    closesPending_ = !(pendingCloses_.empty() && pendingThreads_.empty());
    return 0;
}

// ---------------------------------------------------------------- calls

void VLLua::EchoRaisedError(lua_State* L)
{
    const char* error = lua_tostring(L, -1);
    if (!(error && std::strstr(error, VLLuaQuitHook::kMessage))) EchoScriptError(error);
}

LuaCallFrame* VLLua::GetCurrentUnit()
{
    if (!currentFrame_) {
        g_noFrame = {nullptr, -1};
        return &g_noFrame;
    }
    return &currentFrame_->face;
}

std::vector<VLLua::ActiveScriptCall> VLLua::GetActiveCalls() const
{
    std::vector<ActiveScriptCall> calls;
    for (const UnitCallFrame* frame = currentFrame_; frame; frame = frame->outer) {
        if (frame->listed) calls.push_back({frame->state, frame->unitIndex, frame->functionName});
    }
    std::reverse(calls.begin(), calls.end());
    return calls;
}

VLLua::UnitCallFrame* VLLua::AddFrame()
{
    UnitCallFrame* frame = callFrames_.emplace_back(std::make_unique<UnitCallFrame>()).get();
    frame->outer = currentFrame_;
    (currentFrame_ ? currentFrame_->inner : firstFrame_) = frame;
    return frame;
}

// Inline: every call pushes and pops a frame.
inline void VLLua::PushFrame(IVLUnit* unit, VLUnit* object, int unitIndex, int classIndex, lua_State* L,
                              const char* name)
{
    UnitCallFrame* frame = NextFrame();
    frame->face = {unit, classIndex};
    frame->object = object;
    frame->objectFound = object != nullptr;
    frame->state = L;
    frame->inScripts = L == framedThread_ || InScriptsState(L);
    // Only a loaded script's thread is kept: its release forgets it, where a
    // coroutine goes with the collector unseen, and its address with it.
    if (frame->inScripts && L != framedThread_ && loadedScripts_.count(L) != 0) framedThread_ = L;
    frame->listed = true;
    frame->unitIndex = unitIndex;
    frame->functionName = name;
    currentFrame_ = frame;
}

void VLLua::PushOwnerFrame(IVLUnit* owner)
{
    UnitCallFrame* frame = NextFrame();
    frame->face = {owner, -1};
    frame->object = nullptr;
    frame->objectFound = false;
    frame->state = nullptr;
    frame->inScripts = false;
    frame->listed = false;
    frame->unitIndex = -1;
    frame->functionName = nullptr;
    currentFrame_ = frame;
}

// The events' names are told apart by address: a name of another text cannot
// stand where the events' own strings do. Inline: every call looks for its event.
inline int VLLua::CalledEvent(const char* name) const
{
    const char* const* events = VLUnit::kScriptEvents;
    // Most calls repeat the event of the call before.
    const int last = lastCalledEvent_;
    if (last >= 0 && events[last] == name) return last;
    const int found = static_cast<int>(std::find(events, events + kEvents, name) - events);
    return found == kEvents ? -1 : found;
}

// A value the globals hold is what their lookup gives: only a name they lack
// is looked up again, through their metatable. Inline: every call finds its function.
inline bool VLLua::PushCalledFunction(lua_State* L, const char* name, int event, bool scripts)
{
    if (event < 0 || !scripts) {
        lua_getglobal(L, name);
        return lua_isfunction(L, -1);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, eventNames_[event]);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const int type = lua_type(L, -1);
    if (type != LUA_TNIL) return type == LUA_TFUNCTION;
    lua_pop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, eventNames_[event]);
    lua_gettable(L, LUA_GLOBALSINDEX);
    return lua_isfunction(L, -1);
}

int VLLua::CallGlobalFunction(lua_State* L, const char* name, int argCount)
{
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 4;
    }
    for (int i = 1; i <= argCount; ++i) lua_pushvalue(L, i);
    if (ProtectedCall(L, argCount, 0) != 0) {
        const char* text = lua_tostring(L, -1);
        LogRaisedError(L, ExpandShortSource(text ? text : "").c_str());
        lua_pop(L, 1);
        return 1;
    }
    if (argCount > 0) lua_pop(L, argCount);
    return 0;
}

int VLLua::CallUnitFunction(ScriptCall* call) { return CallUnitFunctionOf(call, nullptr); }

int VLLua::CallUnitFunctionOf(ScriptCall* call, VLUnit* object, const SScriptArg* values)
{
    if (!call || !call->state || !call->functionName) return 4;
    if (VLCore* core = VLCore::Instance(); core && core->ScriptsBlocked()) return 0;
    if (!(call->flags & SCRIPT_CALL_BROADCAST) || call->unit || call->classIndex == -1)
        return CallUnitFunctionOnce(call, object, values);
    return Broadcast(call);
}

// Every active unit of exactly the call's class that has a script state gets
// the call's arguments in its own state; they leave the calling state after.
int VLLua::Broadcast(ScriptCall* call)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    lua_State* from = call->state;
    const int n = std::max(0, std::min(call->argumentCount, lua_gettop(from)));
    int result = 4;
    if (factory) {
        // Taken first: a call may close units, which would cut a walk of the
        // live chain short, and make units of the class, which a walk would
        // reach in turn (for ever when each call makes one).
        std::vector<std::pair<int, u64>> targets;
        VLUnitTable& units = factory->Units();
        for (s32 slot = units.Head(); slot != -1; slot = units.NextOf(slot)) {
            VLUnit* unit = units.At(slot);
            if (unit && unit->GetClassIndex() == call->classIndex) targets.emplace_back(slot, unit->Generation());
        }
        for (const auto& target : targets) {
            VLUnit* unit = LiveUnit(target.first, target.second);
            lua_State* state = nullptr;
            bool shared = false;
            if (!unit || !unit->IsActive() || factory->GetUnitScriptState(unit, &state, &shared) != 0) continue;
            const int base = lua_gettop(from) - n;
            if (!lua_checkstack(state, n + LUA_MINSTACK)) continue;
            if (state == from) {
                for (int i = 1; i <= n; ++i) lua_pushvalue(from, base + i);
            } else {
                PushCopyFrame();
                if (!CopyArguments(from, state, base + 1, n)) {
                    PopCopyFrame();
                    continue;
                }
            }
            ScriptCall one(state, unit, call->functionName, shared);
            one.flags = call->flags & ~static_cast<u32>(SCRIPT_CALL_BROADCAST);
            one.argumentCount = n;
            result = CallUnitFunctionOnce(&one, unit);
            if (state != from) PopCopyFrame();
        }
    }
    lua_pop(from, n);
    return result;
}

int VLLua::ScriptFunctionClosure(lua_State* L)
{
    VLLua* lua = Instance();
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!lua || !factory) return 0;
    const int unitIndex = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    const char* name = lua_tostring(L, lua_upvalueindex(2));
    VLUnit* unit = lua->LiveUnit(unitIndex, static_cast<u64>(lua_tonumber(L, lua_upvalueindex(3))));
    if (!unit || !name) {
        lua->ReportError(L, "Unit no longer exists");
        return 0;
    }
    const bool reachable = unit->IsActive() || unit->IsDisabling();
    lua_State* target = nullptr;
    bool shared = false;
    if (reachable) factory->GetUnitScriptState(unit, &target, &shared);
    const std::string label = *unit->GetName() + " : " + name;
    if (!target) {
        lua->ReportError(L,
                         ((reachable ? "Target unit has no script - " : "Target unit is disabled - ") + label).c_str());
        return 0;
    }
    const int n = lua_gettop(L);
    int results = 0;
    int status = 0;
    if (target == L) {
        ScriptCall call(L, unit, name, shared);
        call.argumentCount = n;
        call.resultCount = &results;
        status = lua->CallUnitFunctionOf(&call, unit);
        if (status == 0) return results;
    } else {
        if (!lua_checkstack(target, n + LUA_MINSTACK)) return 0;
        lua->PushCopyFrame();
        const int base = lua_gettop(target);
        if (!lua->CopyArguments(L, target, 1, n)) {
            lua->PopCopyFrame();
            return 0;
        }
        ScriptCall call(target, unit, name, shared);
        call.argumentCount = lua_gettop(target) - base;
        call.resultCount = &results;
        status = lua->CallUnitFunctionOf(&call, unit);
        const int before = lua_gettop(L);
        if (status == 0) {
            lua->CopyBackTables(target, L);
            lua->CopyValues(target, L, results, true);
        }
        lua_settop(target, base);
        lua->PopCopyFrame();
        // A result that cannot cross (a coroutine, a userdata) pushes nothing.
        if (status == 0) return lua_gettop(L) - before;
    }
    if (status == 4) lua->ReportError(L, ("Unknown function in unit " + label).c_str());
    return 0;
}

// The arguments are the top argumentCount values; whatever the caller keeps
// below them stays where it is, untouched, during and after the call. Plain
// values given apart are pushed by the call, above its function, where they
// need no move; the stack is checked once for them and for their copy.
int VLLua::CallUnitFunctionOnce(ScriptCall* call, VLUnit* object, const SScriptArg* values)
{
    VLCore* core = VLCore::Instance();
    VLTimer* timer = VLTimer::Instance();
    const bool profiling = core && core->IsProfiling() && timer && VLProfiler::Instance();
    const double started = profiling ? timer->GetTime() : 0.0;
    lua_State* L = call->state;
    call->active = true;
    const int n = values ? call->argumentCount : std::max(0, std::min(call->argumentCount, lua_gettop(L)));
    // The arguments are pushed a second time for the call.
    if (!lua_checkstack(L, (values ? 2 * n : n) + LUA_MINSTACK)) return 4;
    if (!EnterNesting(call->functionName)) {
        if (call->resultCount) {
            *call->resultCount = 0;
        } else if (!values) {
            lua_pop(L, n);
        }
        return kScriptCallError;
    }
    if (callDepth_ == 0 && closesPending_) ClosePendingStates();
    if (call->resultCount) *call->resultCount = 0;
    ++callDepth_;
    IVLUnit* unit = call->unit;
    if (unit) unit->AddRef();
    const int unitIndex = unit ? unit->GetIndex() : -1;
    PushFrame(unit, object, unitIndex, call->classIndex, L, call->functionName);

    int result = 0;
    int base = lua_gettop(L);
    // Values not pushed yet are no arguments below base.
    bool argumentsTaken = values != nullptr;
    const bool scripts = currentFrame_->inScripts;
    const int event = CalledEvent(call->functionName);
    if (PushCalledFunction(L, call->functionName, event, scripts)) {
        if (call->setSelf) SetSelfIn(L, unitIndex, scripts);
        if (values) {
            PushPlainValues(L, values, n);
        } else if (call->resultCount) {
            for (int i = base - n + 1; i <= base; ++i) lua_pushvalue(L, i);
        } else {
            // The arguments leave the stack after the call anyway: the call takes them.
            lua_insert(L, base - n + 1);
            base -= n;
            argumentsTaken = true;
        }
        NoteCalledFunction(call->functionName, event);
        // Results nobody asked for are dropped by Lua itself.
        const int status = ProtectedCall(L, n, call->resultCount ? LUA_MULTRET : 0);
        VLUnitFactory* factory = VLUnitFactory::Instance();
        // The slot may hold another unit by now: the unit itself must still be there.
        const VLUnit* now = unit && factory ? factory->GetUnitObject(unitIndex) : nullptr;
        const bool valid = !unit || (now && static_cast<const IVLUnit*>(now) == unit);
        call->active = !unit || (valid && unit->IsParentEnabled());
        if (status != 0) {
            result = ReportCallError(L);
        } else if (call->resultCount) {
            const int results = lua_gettop(L) - base;
            if (valid) {
                *call->resultCount = results;
            } else {
                lua_pop(L, results);
            }
        }
    } else {
        lua_pop(L, 1);
        if (call->setSelf || !unit) {
            result = 4;
        } else {
            if (values) {
                PushPlainValues(L, values, n);
                base += n;
                argumentsTaken = false;
            }
            result = CallInClassState(call, n);
        }
    }
    if (!call->resultCount && !argumentsTaken) {
        for (int i = 0; i < n; ++i) lua_remove(L, base - n + 1);
    }
    PopFrame();
    --callDepth_;
    --nesting_;
    if (unit) unit->Release();
    if (profiling)
        VLProfiler::Instance()->AddNamedSample(VLProfiler::kScriptCall, call->functionName, unitIndex,
                                               timer->GetTime() - started);
    return result;
}

// CallUnitFunction's way through CallUnitFunctionOnce for a unit's event with
// plain values and no result asked, each check made once. The call's unit is
// the object; nobody reads a result or the call's active mark, so the unit is
// not looked for again once the script ran; the values are pushed after the
// function, and every way through leaves the state's stack as it found it.
// While profiling, the general path runs: it takes the samples.
int VLLua::CallUnitEvent(VLUnit* unit, const char* name, int n, const SScriptArg* values)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    lua_State* L = nullptr;
    bool shared = false;
    if (!factory || factory->GetUnitScriptState(unit, &L, &shared) != 0 || !name) return 4;
    VLCore* core = VLCore::Instance();
    if (core && core->IsProfiling()) return CallUnitEventProfiled(unit, name, n, values, L, shared);
    if (core && core->ScriptsBlocked()) return 0;
    // Lua keeps LUA_MINSTACK free slots above the empty stack of a thread
    // that runs or may run (every state starts so, every C function finds
    // its own so): the function, self's making and a few values fit there
    // without asking for room. A thread whose resume failed keeps less.
    const bool roomy = n <= kValuesInFreeRoom && lua_gettop(L) == 0 && lua_status(L) == 0;
    if (!roomy && !lua_checkstack(L, 2 * n + LUA_MINSTACK)) return 4;
    if (!EnterNesting(name)) return kScriptCallError;
    if (callDepth_ == 0 && closesPending_) ClosePendingStates();
    ++callDepth_;
    // Every unit holds and lets go as VLUnit does.
    unit->VLUnit::AddRef();
    const int unitIndex = unit->GetIndexValue();
    PushFrame(unit, unit, unitIndex, unit->GetClassIndexValue(), L, name);
    const bool scripts = currentFrame_->inScripts;
    const int event = CalledEvent(name);
    int result = 0;
    if (PushCalledFunction(L, name, event, scripts)) {
        if (shared) SetSelfIn(L, unitIndex, scripts);
        PushPlainValues(L, values, n);
        NoteCalledFunction(name, event);
        if (ProtectedCall(L, n, 0) != 0) result = ReportCallError(L);
    } else {
        lua_pop(L, 1);
        result = shared ? 4 : CallEventInClassState(unit, name, n, values, L);
    }
    PopFrame();
    --callDepth_;
    --nesting_;
    unit->VLUnit::Release();
    return result;
}

int VLLua::CallUnitEventProfiled(VLUnit* unit, const char* name, int n, const SScriptArg* values, lua_State* L,
                                 bool shared)
{
    const int top = lua_gettop(L);
    ScriptCall call(L, unit, name, shared);
    call.argumentCount = n;
    const int status = CallUnitFunctionOf(&call, unit, values);
    lua_settop(L, top);
    return status;
}

// The values go to the class's state as CallUnitFunctionOnce sends them.
int VLLua::CallEventInClassState(VLUnit* unit, const char* name, int n, const SScriptArg* values, lua_State* L)
{
    const int top = lua_gettop(L);
    PushPlainValues(L, values, n);
    ScriptCall call(L, unit, name, false);
    call.argumentCount = n;
    const int result = CallInClassState(&call, n);
    lua_settop(L, top);
    return result;
}

int VLLua::ReportCallError(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    LogRaisedError(L, ExpandShortSource(text ? text : "").c_str());
    lua_pop(L, 1);
    if (ScriptDebugger* debugger = ScriptDebugger::Instance()) debugger->ResetAfterError();
    return kScriptCallError;
}

int VLLua::CallInClassState(ScriptCall* call, int argumentCount)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    lua_State* classState = nullptr;
    if (!factory || factory->GetClassData(call->classIndex, &classState) != 0 || !classState) return 4;
    lua_State* L = call->state;
    PushCopyFrame();
    const int classBase = lua_gettop(classState);
    const int callerBase = lua_gettop(L) - argumentCount;
    if (!CopyArguments(L, classState, callerBase + 1, argumentCount)) {
        PopCopyFrame();
        return kScriptCallError;
    }
    int results = 0;
    ScriptCall classCall(classState, call->unit, call->functionName, true);
    classCall.classIndex = call->classIndex;
    classCall.flags = call->flags;
    classCall.argumentCount = lua_gettop(classState) - classBase;
    classCall.resultCount = &results;
    const int result = CallUnitFunctionOnce(&classCall);
    call->active = classCall.active;
    if (call->resultCount) {
        CopyBackTables(classState, L);
        const int before = lua_gettop(L);
        CopyValues(classState, L, results, true);
        *call->resultCount = lua_gettop(L) - before;
    }
    lua_settop(classState, classBase);
    PopCopyFrame();
    return result;
}

} // namespace vlx
