/*
 * Runs the engine core. CreateCore and DestroyCore bracket its life with the allocator, and the
 * host drives Init and Release by stage. Init creates and lists the managers at stage 0 and
 * forwards every stage to them in list order. Release forwards stage 1 in list order and the other
 * stages in reverse, and it deletes the managers at stage 3. Interface queries go to the core
 * itself, its quit state, the modules and then each manager. The file also provides the VLCore
 * script library, whose functions call back into the core, and handles the host callback, unique
 * ids and project properties.
 */
#include "VLCore.h"
#include <algorithm>
#include <new>
#include "HostCore.h"
#include "HostEventFilter.h"
#include "VLAllocatorSetup.h"
#include "VLConfig.h"
#include "VLHostLayers.h"
#include "VLMemoryTracker.h"
#include "VLModules.h"
#include "VLProfiler.h"
#include "VLPropertyRow.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLPakFile.h"
#include "vlx/VLPakScrambleKey.h"

namespace vlx {

namespace {

// Counted without sign, so that the id after 2^31 - 1 is defined: the count
// read as a signed 32-bit number, as before.
u32 g_uniqueIdCounter = 0;

// ---- script library "VLCore"

int ScriptExit(VLLuaLibrary* library, lua_State*)
{
    // The library pointer is the core itself, which registers itself as the library at Init stage
    // 1.
    static_cast<VLCore*>(library)->RequestExit();
    return 0;
}

// Runs a program with an argument vector (IVLFile::Execute), never a shell.
int ScriptExecuteFile(VLLuaLibrary*, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    IVLFile* file = HostQuery<IVLFile>();
    if (!lua || !file) return 0;
    // Missing arguments become empty strings rather than null.
    const char* command = lua->ToString(L, 1);
    const char* directory = lua->ToString(L, 2);
    file->Execute(command ? command : "", directory ? directory : "");
    return 0;
}

int ScriptBeginLoad(VLLuaLibrary*, lua_State*) { return 0; }

int ScriptEndLoad(VLLuaLibrary* library, lua_State*)
{
    static_cast<VLCore*>(library)->EndScriptLoad();
    return 0;
}

int ScriptGetVersion(VLLuaLibrary*, lua_State* L)
{
    if (IVLLua* lua = HostQuery<IVLLua>()) lua->PushInteger(L, VLCore::kScriptVersion);
    return 1;
}

int ScriptEditorMode(VLLuaLibrary* library, lua_State* L)
{
    if (IVLLua* lua = HostQuery<IVLLua>()) lua->PushBoolean(L, static_cast<VLCore*>(library)->IsEditorMode());
    return 1;
}

// The null entry closes the table.
const LuaFunctionDef kFunctions[] = {
    {"Exit", ScriptExit,
     "(): quits the program at the end of the frame (in the editor: stops playing)"},
    {"ExecuteFile", ScriptExecuteFile,
     "(command [, directory]): starts the program of the command line (program and "
     "arguments, no shell), in that directory when one is given; does not wait"},
    {"BeginLoad", ScriptBeginLoad,
     "(): does nothing; kept to pair with EndLoad"},
    {"EndLoad", ScriptEndLoad,
     "(): after VLUnitFactory.LoadVLX calls from a script, does the work that follows a load "
     "(layers, activation); nothing while the main project loads"},
    {"GetVersion", ScriptGetVersion,
     "() -> number: the engine's script version, 90139"},
    {"EditorMode", ScriptEditorMode,
     "() -> boolean: true when the project runs in the editor"},
    {nullptr, nullptr},
};

} // namespace

VLCore::VLCore() { SetHostCore(this); }

VLCore::~VLCore()
{
    // The host core is cleared only if it still points here, so a core registered since then is
    // left alone.
    if (HostCore() == this) SetHostCore(nullptr);
}

VLCore* VLCore::CreateCoreSingleton()
{
    // A second call returns the existing core instead of making another.
    if (!Instance()) new (std::nothrow) VLCore();
    return Instance();
}

VLCore* CreateCore(bool editorMode)
{
    // The allocator must be initialized and installed before the core is allocated, because the
    // deliverable's operator new uses the installed hooks.
    InitAllocator(editorMode);
    InstallAllocator(GetAllocator());
    VLCore* core = VLCore::CreateCoreSingleton();
    if (core) core->SetEditorMode(editorMode);
    return core;
}

void DestroyCore()
{
    if (VLCore* core = VLCore::Instance()) {
        // Stage 3 saves modified files, closes kept files and deletes the managers before the core
        // itself goes. The allocator is shut down last, after the core's memory is freed.
        core->Release(3);
        delete core;
    }
    ShutdownAllocator();
}

void VLCore::SetWindows(VLWindowHandle window, VLWindowHandle renderWindow)
{
    window_ = window;
    renderWindow_ = renderWindow;
}

int VLCore::CreateManagers()
{
    HostLayers()->CreateManagers();
    HostLayers()->ListManagers(&managers_);
    return 0;
}

int VLCore::DeleteManagers()
{
    // Profiler statistics are written while the managers still exist.
    if (VLProfiler* profiler = VLProfiler::Instance()) profiler->WriteStatistics();
    managers_.clear();
    HostLayers()->DeleteManagers();
    return 0;
}

int VLCore::InitStage0()
{
    Init(0);
    if (IVLLog* log = HostQuery<IVLLog>()) log->SetCallback(logCallback_);
    HostLayers()->SetScriptHook(scriptHook_);
    return 0;
}

int VLCore::InitStage1()
{
    Init(1);
    return 0;
}

void VLCore::ForwardInit(int stage)
{
    for (IVLModule* manager : managers_) manager->Init(stage);
}

void VLCore::ForwardReleaseReverse(int stage)
{
    for (auto it = managers_.rbegin(); it != managers_.rend(); ++it) (*it)->Release(stage);
}

int VLCore::Init(int stage)
{
    switch (stage) {
    case 0:
        CreateManagers();
        // These are the default project names; the property rows registered at stage 2 point at
        // these strings.
        projectFullName_ = "Velmora Project";
        projectShortName_ = "Project";
        userValue_ = 0;
        scriptsBlocked_ = false;
        ForwardInit(0);
        break;
    case 1: {
        if (IVLLua* lua = HostQuery<IVLLua>()) lua->RegisterLibrary("VLCore", this);
        ForwardInit(1);
        if (IVLFile* file = FileSystem()) {
            std::string start;
            file->GetStartDirectory(&start);
            VLMemoryTracker::SetReportDirectory(start.c_str());
        }
        if (IVLPakFile* pak = HostQuery<IVLPakFile>()) pak->SetScrambleKey(kPakScrambleKey);
        break;
    }
    case 2:
        // Stage 2 resets the timing, activation and request flags before the managers run their
        // own stage 2.
        init4Pending_ = true;
        timerStamp_ = 0.0f;
        frameTimeValue_ = 0.0f;
        activation_ = 0;
        stopDeferred_ = false;
        quitRequested_ = false;
        projectFlag_ = false;
        reloadRequested_ = false;
        if (VLConfig* config = VLConfig::Instance()) {
            // A fixed frame time below 0 would run every clock backwards: it
            // counts as not set, and the measured frame time is used.
            fixedFrameTime_ = std::max(0, config->GetInt("", "FIXED_DT"));
            continuousMemoryCheck_ = config->GetInt("Debug", "ContinuousCheckMem") != 0;
        }
        smoothedFrameTime_ = 0.0f;
        RegisterProperties();
        ForwardInit(2);
        break;
    default:
        ForwardInit(stage);
        break;
    }
    return 0;
}

int VLCore::Release(int stage)
{
    switch (stage) {
    case 1:
        // Stage 1 runs the managers in list order, not in reverse, and sets init4Pending_ again,
        // as Init stage 2 does.
        init4Pending_ = true;
        for (IVLModule* manager : managers_) manager->Release(1);
        break;
    case 2:
        CloseKeptFiles();
        // While skipNextUnloadStage_ is set, as it is at construction, this release only closes
        // kept files and clears the flag.
        if (skipNextUnloadStage_) {
            skipNextUnloadStage_ = false;
            break;
        }
        ForwardReleaseReverse(2);
        break;
    case 3:
        SaveModifiedFilesAtShutdown();
        CloseKeptFiles();
        // scriptsBlocked_ is set before the managers release stage 3 and is cleared again only by
        // Init stage 0.
        scriptsBlocked_ = true;
        ForwardReleaseReverse(3);
        DeleteManagers();
        break;
    default:
        ForwardReleaseReverse(stage);
        break;
    }
    return 0;
}

int VLCore::Update(float) { return 0; }

int VLCore::QueryInterface(const u64* id, void** out) { return QueryInterfaceImpl(id, out, false, 0); }

int VLCore::QueryInterfaceBelow(const u64* id, void** out, int maxOrder)
{
    return QueryInterfaceImpl(id, out, true, maxOrder);
}

int VLCore::QueryInterfaceImpl(const u64* id, void** out, bool limited, int maxOrder)
{
    // The order of answers is the core, its quit-state object, the modules (limited to maxOrder
    // for QueryInterfaceBelow), then the managers in list order; the first answer of 0 wins.
    if (AnswerInterface<IVLCore>(id, out, this)) return 0;
    if (AnswerInterface<IVLQuitState>(id, out, &quitState_)) return 0;
    if (VLModules* modules = VLModules::Instance()) {
        const int answer = limited ? modules->QueryModulesBelow(id, out, maxOrder) : modules->QueryModules(id, out);
        if (answer == 0) return 0;
    }
    // With no managers, or none answering, the result is the last non-zero answer, with out
    // cleared.
    int answer = 2;
    *out = nullptr;
    for (IVLModule* manager : managers_) {
        answer = manager->QueryInterface(id, out);
        if (answer == 0) break;
    }
    return answer;
}

int VLCore::SetProjectFlag()
{
    projectFlag_ = true;
    return 0;
}

int VLCore::RequestReload()
{
    reloadRequested_ = true;
    return 0;
}

void VLCore::SetHostCallback(HostCallback callback, u32 heard)
{
    hostCallback_ = callback;
    heardEvents_ = heard;
    // Without a callback every event is marked as ignored; with one, exactly the events not heard.
    // Example: heard 0x6 ignores all but events 1 and 2. This is done only when this core is the
    // host core.
    if (HostCore() == this) HostEventFilter::SetIgnored(callback ? ~heard : ~0u);
}

int VLCore::NotifyHost(int event, std::intptr_t a, std::intptr_t b)
{
    // An event is passed on only when there is a callback and HostEventFilter counts the event
    // among heardEvents_; otherwise the answer is 0.
    return hostCallback_ && HostEventFilter::InEvents(heardEvents_, event) ? hostCallback_(event, a, b) : 0;
}

int VLCore::SetUserValue(int value)
{
    userValue_ = value;
    return 0;
}

int VLCore::AddStartupError(u32 bits)
{
    // Bits accumulate across calls.
    startupErrors_ |= bits;
    return 0;
}

int VLCore::CallHook(std::intptr_t a, std::intptr_t b)
{
    (void)a;
    (void)b;
    // An editor host would install the hook object; this program never does.
    return 0;
}

int VLCore::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLCore::GetConstants(const SLuaClassConstant** out)
{
    *out = nullptr;
    return 0;
}

int VLCore::RegisterProperties()
{
    // Each row binds a member to its property type, display name, key and numeric id in section
    // General.
    const VLPropertyRow rows[] = {
        {&projectFullName_, VL_PROP_STRING, "Project full name", "ProjectFullname", 0x0066B9570C13C898ull},
        {&projectShortName_, VL_PROP_STRING, "Project short name", "ProjectShortname", 0x0043CB62282BC330ull},
        {&needSoundDevice_, VL_PROP_BOOL, "Need sound device", "NeedSoundDevice", 0x001D90A67E3277C9ull},
    };
    RegisterPropertyRows("General", rows);
    return 0;
}

int VLCore::OnKeyPressed(u8 keyCode)
{
    // Each press of this key toggles profiling.
    if (keyCode == 0x50) profiling_ = !profiling_;
    return 0;
}

u64 VLCore::NewUniqueId()
{
    ++g_uniqueIdCounter;
    // The unsigned count is read as a signed 32-bit number and sign-extended: after 2147483647
    // comes 2^31, which is returned as 0xFFFFFFFF80000000.
    return static_cast<u64>(static_cast<s64>(static_cast<s32>(g_uniqueIdCounter)));
}

void VLCore::EndScriptLoad()
{
    if (mainLoadRunning_) return;
    HostLayers()->AfterAdditionalLoad();
}

void VLCore::RequestExit()
{
    // In the editor the request only defers a stop; in the game it requests a quit.
    if (editorMode_)
        stopDeferred_ = true;
    else
        quitRequested_ = true;
}

IVLFile* VLCore::FileSystem() { return HostQuery<IVLFile>(); }

} // namespace vlx
