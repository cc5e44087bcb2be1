#pragma once
// Stops a script that holds the main thread when the program is asked to
// quit. The engine marks the state it runs Lua in (Enter, Leave); a quit
// request, or a request to look for the window's close, puts a count hook on
// that state, and every state the engine enters while a quit is pending gets
// it too. Without a request no hook is set, so scripts run at full speed.
#include <atomic>
#include "core/VLQuitRequest.h"

#include <lua.hpp>

namespace vlx {

class VLLuaQuitHook {
public:
    // Lua instructions between two looks for the window's close.
    static constexpr int kInstructions = 100000;
    // The error the running script stops with.
    static constexpr const char* kMessage = "Script stopped: the program is quitting";

    // The engine starts running Lua in L; gives the state it ran before.
    static lua_State* Enter(lua_State* L)
    {
        lua_State* previous = running_.exchange(L);
        if (VLQuitRequest::IsPending()) Arm(L);
        return previous;
    }
    // The engine is done with L and goes back to previous.
    static void Leave(lua_State* L, lua_State* previous)
    {
        running_.store(previous);
        // An interrupt from another thread may have taken L as the running state
        // just before: it finishes before L is left, and perhaps closed.
        while (interrupting_.load() != 0) {
        }
        if (armed_.load() && lua_gethook(L) == Hook) Disarm(L);
        if (previous && VLQuitRequest::IsPending()) Arm(previous);
    }
    // Safe in a signal handler and from any thread: hooks the running state.
    static void Interrupt();

private:
    static void Arm(lua_State* L);
    static void Disarm(lua_State* L);
    static void Hook(lua_State* L, lua_Debug* ar);

    static std::atomic<lua_State*> running_;
    // Interrupts under way; a state is left only once none is.
    static std::atomic<int> interrupting_;
    // Set by the first Arm: until then no state has the hook to take off.
    static std::atomic<bool> armed_;
};

} // namespace vlx
