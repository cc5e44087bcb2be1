#pragma once
// The registry of event classes: the eleven built-in kinds, and the classes
// that scripts register through the library "VLCutscene".
#include <string>
#include <vector>
#include "IVLCutsceneEventManager.h"
#include "VLCutsceneLuaClass.h"
#include "vlx/Singleton.h"
#include "vlx/VLLuaLibrary.h"

namespace vlx {

class IVLCutsceneEvent;
class IVLLua;
class IVLUnit;
class VLCutscene;

class VLCutsceneEventManager final : public IVLCutsceneEventManager,
                                     public VLLuaLibrary,
                                     public Singleton<VLCutsceneEventManager> {
public:
    typedef IVLCutsceneEvent* (*EventFactory)();

    static constexpr int kBuiltInCount = 11;
    static bool IsBuiltIn(int classIndex) { return classIndex >= 0 && classIndex < kBuiltInCount; }

    VLCutsceneEventManager() = default;
    ~VLCutsceneEventManager() override = default;

    int RegisterUnitEvents() override;
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // The eleven kinds in the order of their class indices, and the library.
    void RegisterBuiltIns();
    void RegisterLibrary(IVLLua* lua);
    void UnregisterLibrary();
    void RegisterKind(const char* name, EventFactory factory);
    // A new event of the class, attached to the Timeline unit.
    IVLCutsceneEvent* CreateEvent(int classIndex, IVLUnit* timelineUnit);
    void ForgetLuaClasses() { luaClasses_.clear(); }
    int ClassCount() const { return static_cast<int>(builtInNames_.size() + luaClasses_.size()); }
    const std::string* ClassName(int index) const;
    int LuaClassCount() const { return static_cast<int>(luaClasses_.size()); }
    const VLCutsceneLuaClass* LuaClass(int luaIndex) const;
    // The Lua index of the first class of that name, -1 when none.
    int FindLuaClass(const std::string& name) const;
    VLCutscene* CurrentTimeline() const { return currentTimeline_; }
    void SetCurrentTimeline(VLCutscene* timeline) { currentTimeline_ = timeline; }

    // The library's functions.
    int RegisterEvent(lua_State* L);
    int RegisterParameter(lua_State* L);
    int GetCurrentCutscene(lua_State* L);

private:
    std::vector<EventFactory> builtInFactories_;
    std::vector<std::string> builtInNames_;
    std::vector<VLCutsceneLuaClass> luaClasses_;
    IVLLua* lua_ = nullptr;
    VLCutscene* currentTimeline_ = nullptr;
};

} // namespace vlx
