#pragma once
// The script debugger: fed by the line hook of script states made in editor
// mode, it stops at breakpoints or step by step while an editor host pumps,
// and walks the Lua frames of the running script calls (also for the crash
// report).
#include <string>
#include <unordered_map>
#include <vector>
#include <lua.hpp>
#include "ScriptWatch.h"
#include "vlx/Singleton.h"

namespace vlx {

class ScriptDebugger : public Singleton<ScriptDebugger> {
public:
    typedef void (*NotifyHook)(const char* source, int line);
    typedef void (*PumpHook)();

    enum RunMode : int { RUN = 0, PAUSED = 1, STEP = 2, STEP_OVER = 3 };

    ScriptDebugger() = default;
    ~ScriptDebugger() = default;

    // The function installed with lua_sethook.
    static void LuaHook(lua_State* L, lua_Debug* ar);

    void Hook(lua_State* L, lua_Debug* ar);
    int CheckBreakpoint(const std::string& source, lua_State* L, lua_Debug* ar);
    int Pause(const std::string& source, lua_State* L, lua_Debug* ar);
    // 0 done, 1 refused. Paused goes to any running mode; a step not yet
    // ended by a line goes back to Run.
    int SetRunMode(int mode);
    // 0 found, 1 not (L null).
    int FindLuaFrame(int n, lua_Debug* ar, lua_State** L);
    // The state paused in when no script call lists it (a coroutine, a main
    // chunk): its frames come before those of the calls.
    lua_State* UnlistedPausedState() const;
    int SelectFrame(int n);
    int GetFrame(int n, std::vector<ScriptWatch>* out);
    void FormatVariable(lua_State* L, const char* name, ScriptWatch* out);
    int ClearBreakpoints();
    // After a script error: back to running, nothing selected.
    void ResetAfterError();
    // Told before a state is closed: a step over inside it (or inside one of
    // its coroutines) ends with it.
    void ForgetState(lua_State* L);

    // Filled by an editor host. Sources are lower-cased without their first
    // character; lines count from 0.
    void AddBreakpoint(const std::string& source, int line) { breakpoints_[source].push_back(line); }
    void SetNotifyHook(NotifyHook hook) { notify_ = hook; }
    void SetPumpHook(PumpHook hook) { pump_ = hook; }

    int GetRunMode() const { return runMode_; }
    int GetPausedLine() const { return pausedLine_; }
    const std::string& GetPausedSource() const { return pausedSource_; }
    lua_State* GetPausedState() const { return pausedState_; }
    const std::vector<ScriptWatch>& GetWatches() const { return watches_; }
    int GetSelectedFrame() const { return selectedFrame_; }

private:
    bool StepFrameLeft(lua_State* L) const;
    static int StackDepth(lua_State* L);
    static const void* RegistryOf(lua_State* L);
    static int HoldThread(lua_State* L);
    void HoldStepState(lua_State* L);
    void ReleaseStepState();

    std::unordered_map<std::string, std::vector<int>> breakpoints_;
    NotifyHook notify_ = nullptr;
    int pausedLine_ = 0;
    std::string pausedSource_;
    int runMode_ = RUN;
    PumpHook pump_ = nullptr;
    std::vector<ScriptWatch> watches_;
    int selectedFrame_ = -1;
    lua_State* pausedState_ = nullptr;
    // The frame a step over started in: its state and the number of frames
    // below and including it.
    lua_State* stepState_ = nullptr;
    const void* stepRegistry_ = nullptr;
    int stepDepth_ = 0;
};

} // namespace vlx
