#pragma once
// Notes the outermost hook of each change a unit makes: hooks that call one
// another (anchors recompute positions, scales the display rectangle) count once.
#include <string>
#include <vector>

namespace vlxtest {

class HookNotes {
public:
    // The hooks noted while the change runs, in order.
    template <class F>
    static std::vector<std::string> Noted(F change)
    {
        std::vector<std::string> hooks;
        s_hooks = &hooks;
        change();
        s_hooks = nullptr;
        return hooks;
    }
    // Notes a hook that calls no other.
    static void Add(const char* hook)
    {
        if (s_hooks) s_hooks->push_back(hook);
    }

protected:
    template <class F>
    int Note(const char* hook, F call)
    {
        if (depth_ == 0) Add(hook);
        ++depth_;
        const int result = call();
        --depth_;
        return result;
    }

private:
    static inline std::vector<std::string>* s_hooks = nullptr;
    int depth_ = 0;
};

} // namespace vlxtest
