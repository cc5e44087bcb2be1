#pragma once
// The engine core: has the managers made, listed and deleted (by the host's
// composition root, see VLHostLayers.h), answers every interface query
// (itself, then the modules, then the managers), sends the Init and Release
// stages, loads projects and runs the frame update.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>
#include "vlx/IVLCore.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLModule.h"
#include "vlx/VLLuaLibrary.h"
#include "vlx/Singleton.h"
#include "VLQuitState.h"

namespace vlx {

class VLCore : public IVLModule, public IVLCore, public VLLuaLibrary, public Singleton<VLCore> {
public:
    typedef int (*HostCallback)(int event, std::intptr_t a, std::intptr_t b);
    typedef void (*ScriptHook)(const char* text);

    static VLCore* CreateCoreSingleton();
    ~VLCore() override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override;

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLCore
    VLWindowHandle GetWindow() override { return window_; }
    VLWindowHandle GetRenderWindow() override { return renderWindow_; }
    bool IsActive() override { return activation_ == 1; }
    bool IsStopped() override { return activation_ == 0; }
    bool IsEditorMode() override { return editorMode_; }
    int SetProjectFlag() override;
    bool GetProjectFlag() override { return projectFlag_; }
    int RequestReload() override;
    const std::string& GetProjectFullName() override { return projectFullName_; }
    const std::string& GetProjectShortName() override { return projectShortName_; }
    int NotifyHost(int event, std::intptr_t a, std::intptr_t b) override;
    int GetUserValue() override { return userValue_; }
    int SetUserValue(int value) override;
    bool IsLoading() override { return loadDepth_ > 0; }
    int AddStartupError(u32 bits) override;
    int QueryInterfaceBelow(const u64* id, void** out, int maxOrder) override;
    int CallHook(std::intptr_t a, std::intptr_t b) override;

    // VLLuaLibrary ("VLCore"; its functions are bound by the Lua binding)
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // Host side
    void SetEditorMode(bool editor) { editorMode_ = editor; }
    void SetWindows(VLWindowHandle window, VLWindowHandle renderWindow);
    // What NotifyHost calls for the events heard (bit 1 << event; the events
    // from 32 on are always heard); without one every event is answered 0.
    void SetHostCallback(HostCallback callback, u32 heard = ~0u);
    int InitStage0();
    int InitStage1();
    int CreateManagers();
    int DeleteManagers();
    int RegisterProperties();
    int OnKeyPressed(u8 keyCode);
    static u64 NewUniqueId();
    bool IsProfiling() const { return profiling_; }
    u32 GetStartupErrors() const { return startupErrors_; }
    const std::vector<IVLModule*>& GetManagers() const { return managers_; }
    u32 GetFrameCount() const { return frameCount_; }
    float GetFrameTimeValue() const { return frameTimeValue_; }
    bool ScriptsBlocked() const { return scriptsBlocked_; }
    int GetActivation() const { return activation_; }
    // What the script function Exit does.
    void RequestExit();
    // What the script function EndLoad does: the work after a load of
    // additional files, unless the main project is loading.
    void EndScriptLoad();
    // The answer of the script function GetVersion.
    static constexpr int kScriptVersion = 90139;

    // Project loading, saving, frame update and activation.
    int LoadProject(const std::string& path, int mode);
    int ReloadProject();
    int UnloadFile(int fileIndex);
    int KeepFileOpen(const std::string& path);
    int CloseKeptFile(const std::string& path);
    int CloseKeptFiles();
    int SaveFile(const std::string& path, int fileIndex, int flag);
    int SaveModifiedFiles(const std::string& name, bool askHost);
    int SaveModifiedFilesAtShutdown();
    bool CheckDevices();
    int Update(bool* keepRunning);
    int Render();
    float GetFramesPerSecond() const;
    int SetActivation(int state);

private:
    VLQuitState quitState_;
    struct KeptFile {
        std::string key;
        VLFileHandle handle;
    };

    VLCore();
    int QueryInterfaceImpl(const u64* id, void** out, bool limited, int maxOrder);
    void ForwardInit(int stage);
    void ForwardReleaseReverse(int stage);
    IVLFile* FileSystem();

    std::vector<IVLModule*> managers_;
    float timerStamp_ = 0.0f;
    float frameTimeValue_ = 0.0f;
    bool init4Pending_ = false;
    s32 activation_ = 0;
    bool editorMode_ = false;
    VLWindowHandle window_ = nullptr;
    VLWindowHandle renderWindow_ = nullptr;
    void (*logCallback_)(const char*, int, int) = nullptr;
    ScriptHook scriptHook_ = nullptr;
    HostCallback hostCallback_ = nullptr;
    u32 heardEvents_ = ~0u;
    s32 userValue_ = 0;
    IVLUnknown* hostHookObject_ = nullptr;
    float timeScale_ = 1.0f;
    s32 loadDepth_ = 0;
    s32 fixedFrameTime_ = 0;
    float smoothedFrameTime_ = 0.0f;
    u32 startupErrors_ = 0;
    u32 frameCount_ = 0;
    bool continuousMemoryCheck_ = false;
    bool stopDeferred_ = false;
    bool skipNextUnloadStage_ = true;
    bool quitRequested_ = false;
    bool projectFlag_ = false;
    bool reloadRequested_ = false;
    bool mainLoadRunning_ = false;
    bool profiling_ = false;
    bool needSoundDevice_ = true;
    bool scriptsBlocked_ = false;
    // In the order opened; the keys of the paths, for their look-up.
    std::vector<KeptFile> keptFiles_;
    std::unordered_set<std::string> keptKeys_;
    std::string projectFullName_;
    std::string projectShortName_;
};

// Allocator, then the core; editorMode is false in the game program.
VLCore* CreateCore(bool editorMode);
// Release(3), the core deleted, then the allocator shut down (leak report).
void DestroyCore();

} // namespace vlx
