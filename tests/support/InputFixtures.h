/*
 * Builds an in-memory world for input-manager tests. FakeUnitFactory maps indices to FakeUnit
 * objects it does not own, and gives out each scripted unit's own pointer as its lua_State token.
 * RecordingScripts ignores every state argument and keeps one shared value stack; each script call
 * it receives is recorded, then answered by the test's `answer` callback, whose results are pushed
 * onto that stack. The remaining fakes hold the device state the test sets: FakeInputDevice hands
 * out each queued mouse state or key batch only once, FakeScreen and FakeGraphic store whatever is
 * set on them, and RecordingListener records each input it receives and strips the bits it
 * consumes.
 */
#pragma once
// A small world for the input manager: units with a place, a draw index and a
// script that answers as the test says, the factory that holds them, a Lua
// binding that records the calls made to those scripts, and the devices.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "tests/support/NullLua.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLInputDevice.h"
#include "vlx/IVLInputListener.h"
#include "vlx/IVLLinker.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SFindUnit.h"
#include "vlx/VLUnitRefArray.h"

namespace vlxtest {

// Starts with a reference count of 1 and deletes itself when Release brings the count to zero. Its
// uid and attribute uid are both 0.
class FakeUnitRef : public vlx::IVLUnitRef {
public:
    explicit FakeUnitRef(int target) : target_(target) {}
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLUnitRef>(id, out, this)) return 0;
        *out = nullptr;
        // Code 2 together with a null out means the interface is not answered.
        return 2;
    }
    int AddRef() override { return ++count_; }
    int Release() override
    {
        const int left = --count_;
        if (left == 0) delete this;
        return left;
    }
    int GetTargetIndex() override { return target_; }
    int SetTargetIndex(int index) override
    {
        target_ = index;
        return 0;
    }
    const vlx::u64* GetTargetUid() override { return &uid_; }
    // The clone is a new reference with a count of 1 aimed at the same index; the caller owns it.
    vlx::IVLUnitRef* Clone() override { return new FakeUnitRef(target_); }
    // Array, owner and pending updates are accepted with success and ignored.
    int SetArray(vlx::VLUnitRefArray*, int) override { return 0; }
    int SetOwner(vlx::IVLUnit*, const vlx::u64*) override { return 0; }
    vlx::IVLUnit* GetOwner() override { return nullptr; }
    const vlx::u64* GetAttributeUid() override { return &uid_; }
    int SetPending(int, vlx::u64) override { return 0; }

private:
    int target_;
    int count_ = 1;
    vlx::u64 uid_ = 0;
};

// A unit covering the rectangle {left, top, right, bottom} (right and bottom
// excluded) of the 2D scene.
class FakeUnit : public vlx::IVLUnit {
public:
    FakeUnit(int unitIndex, int unitClass, std::string unitName) : index(unitIndex), classIndex(unitClass), name(std::move(unitName)) {}

    int index;
    int classIndex;
    std::string name;
    // The default all-zero rectangle is empty, so Pick never hits it.
    int rect[4] = {0, 0, 0, 0};
    bool enabled = true;
    bool visible = true;
    // When false, GetScriptState gives this unit no state.
    bool hasScript = true;
    vlx::u32 flags = 0;
    vlx::s32 drawIndex = -1;
    // Children are held as references to unit indices, so they resolve only through a factory that
    // holds those indices.
    vlx::VLUnitRefArray children;
    std::set<vlx::IVLLinker*> linkers;
    // Starts at 1. Release only decrements it and never deletes; the test owns the unit.
    int references = 1;

    void AddChild(FakeUnit* child) { children.Add(new FakeUnitRef(child->index)); }
    // Tells the linkers, as a closing unit does.
    void Close()
    {
        // The unit is disabled before the linkers are told. Each linker leaves the set before
        // OnTargetClosed runs, so a linker that calls RemoveLinker in its callback erases nothing.
        // Because the loop runs until the set is empty, linkers added during a callback are told
        // as well.
        enabled = false;
        while (!linkers.empty()) {
            vlx::IVLLinker* linker = *linkers.begin();
            linkers.erase(linkers.begin());
            linker->OnTargetClosed(this);
        }
    }

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLUnit>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++references; }
    int Release() override { return --references; }
    int GetClassIndex() override { return classIndex; }
    const vlx::u64* GetClassUid() override { return &uid_; }
    int SetEnabled(bool on) override
    {
        enabled = on;
        return 0;
    }
    // Reports this unit's own flag only; GetParent always answers -1.
    bool IsParentEnabled() override { return enabled; }
    bool IsVisible() override { return visible; }
    // Drawn and visible are the same flag here.
    bool IsDrawn() override { return visible; }
    int GetIndex() override { return index; }
    vlx::IVLExternal* GetExternal() override { return nullptr; }
    int GetParent() override { return -1; }
    int SetParent(int) override { return 0; }
    bool IsKindOf(const vlx::u64*) override { return false; }
    vlx::VLUnitRefArray* GetChildren() override { return &children; }
    int AddLinker(vlx::IVLLinker* linker) override
    {
        linkers.insert(linker);
        return 0;
    }
    int RemoveLinker(vlx::IVLLinker* linker) override
    {
        linkers.erase(linker);
        return 0;
    }
    vlx::u32 GetFlags() override { return flags; }
    int SetFlags(vlx::u32 value) override
    {
        flags = value;
        return 0;
    }
    // Direct script calls always fail with code 4, the same code the factory uses when a lookup
    // finds nothing.
    int CallScript(const char*, int, const vlx::SScriptArg*, vlx::SScriptArg*) override { return 4; }
    int RaiseError(int) override { return 0; }
    const std::string* GetName() override { return &name; }
    int SetModified() override { return 0; }
    int SetDrawable(bool) override { return 0; }
    int GetOwnerIndex() override { return -1; }
    int SetOwnerIndex(int) override { return 0; }
    int SetRenderList(int) override { return 0; }
    int GetRenderList() override { return 0; }
    int Draw() override { return 0; }
    int DrawOverlay() override { return 0; }
    int SetUpdateList(int) override { return 0; }
    int Reserved29(int, int, int) override { return 0; }
    // Uses a half-open test that ignores the other two arguments. Example with rect {10, 20, 30,
    // 40}: point (10, 20) hits and point (30, 25) misses.
    bool Pick(const int* point, float*, vlx::IVLUnit*) override
    {
        return point[0] >= rect[0] && point[0] < rect[2] && point[1] >= rect[1] && point[1] < rect[3];
    }
    int SetAttributeByName(const std::string*, const char*) override { return 1; }

private:
    vlx::u64 uid_ = 0;
};

// Holds the units by index. A unit's script state is a token the recording
// Lua knows; a class's shared state likewise.
class FakeUnitFactory : public vlx::IVLUnitFactory {
public:
    // Holds raw pointers; Remove only drops the entry and never deletes the unit.
    std::map<int, FakeUnit*> units;
    // Tokens for class-level script state, set by the test; a class with no entry has no state.
    std::map<int, lua_State*> classStates;

    // Replaces any unit already stored under the same index.
    void Add(FakeUnit* unit) { units[unit->index] = unit; }
    void Remove(FakeUnit* unit) { units.erase(unit->index); }
    // Reinterprets the unit pointer as a token. RecordingScripts never reads its state arguments,
    // so the token is never used as a real Lua state.
    static lua_State* StateOf(FakeUnit* unit) { return reinterpret_cast<lua_State*>(unit); }

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLUnitFactory>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int FindClassByUid(const vlx::u64*) override { return -1; }
    int FindClassByName(const char*) override { return -1; }
    int RegisterClass(const vlx::SUnitClassInfos*, int*) override { return 0; }
    int RegisterAttribute(const vlx::SAttributeInfos*) override { return 0; }
    int UpdateAttribute(const vlx::SAttributeInfos*) override { return 0; }
    vlx::IVLUnit* GetUnit(int unitIndex) override
    {
        auto it = units.find(unitIndex);
        return it == units.end() ? nullptr : it->second;
    }
    int FindUnit(const char*, const char*, vlx::IVLUnit**) override { return 4; }
    vlx::IVLUnit* GetUnitFromUID(const vlx::u64*) override { return nullptr; }
    // The search's reserved word holds the next unit index to look at.
    int FindFirstUnit(vlx::SFindUnit* search, vlx::IVLUnit** out) override
    {
        search->reserved = 0;
        return FindNextUnit(search, out);
    }
    int FindNextUnit(vlx::SFindUnit* search, vlx::IVLUnit** out) override
    {
        for (auto it = units.lower_bound(static_cast<int>(search->reserved)); it != units.end(); ++it) {
            if (it->second->classIndex != search->key.classIndex) continue;
            // Stores the index after the match in `reserved`. Example with units 2 (class 1), 5
            // (class 0) and 7 (class 1), searching class 1: the first call returns 2 with reserved
            // 3, the next skips 5 and returns 7 with reserved 8, and the next returns 4 with a
            // null out.
            search->reserved = static_cast<vlx::u32>(it->first + 1);
            *out = it->second;
            return 0;
        }
        *out = nullptr;
        return 4;
    }
    int FindClose(vlx::SFindUnit*) override { return 0; }
    // Refuses with a nonzero code and leaves out untouched; CreateHiddenUnit does the same.
    int CreateUnit(int, vlx::IVLUnit**) override { return 0x50000; }
    int CreateHiddenUnit(int, vlx::IVLUnit**) override { return 0x50000; }
    int GetScriptState(vlx::IVLUnknown* unknown, lua_State** state, bool* shared) override
    {
        // The static_cast assumes every IVLUnit answered here is a FakeUnit. An object that does
        // not answer IVLUnit gets no state and code 4. A RecordingListener that has a unit answers
        // IVLUnit with that unit, so it resolves to its unit's token.
        FakeUnit* unit = static_cast<FakeUnit*>(vlx::QueryInterfaceT<vlx::IVLUnit>(unknown));
        *state = unit && unit->hasScript ? StateOf(unit) : nullptr;
        if (shared) *shared = false;
        return *state ? 0 : 4;
    }
    int GetClassData(int classIndex, lua_State** state) override
    {
        auto it = classStates.find(classIndex);
        *state = it == classStates.end() ? nullptr : it->second;
        // Code 4 with a null state when the class has no entry.
        return *state ? 0 : 4;
    }
    vlx::IVLUnitRef* CreateUnitRef(int, const vlx::u64*) override { return nullptr; }
    int AddListener(vlx::IVLUnitFactoryListener*) override { return 0; }
    int RemoveListener(vlx::IVLUnitFactoryListener*) override { return 0; }
    vlx::IVLUnit* DuplicateUnit(vlx::IVLUnknown*) override { return nullptr; }
    int GetSelectedUnitIndex() override { return -1; }
    int SelectUnit(int) override { return 0; }
    // Only indices currently in the map count as valid.
    bool IsUnitIndexValid(int unitIndex) override { return units.count(unitIndex) != 0; }
    vlx::IVLUnitIterator* CreateUnitIterator() override { return nullptr; }
    vlx::IVLUnitIterator* CreateRootIterator() override { return nullptr; }
    bool IsLoading() override { return false; }
};

// Records every script call and answers with what `answer` gives; keeps one
// small value stack for all states, enough for the library functions too.
class RecordingScripts : public NullLua {
public:
    struct Value {
        vlx::LuaValueType type = vlx::LUA_VALUE_NIL;
        double number = 0.0;
        bool boolean = false;
        std::string text;
    };
    struct Call {
        // unitIndex is -1 whenever the call carries no unit.
        int unitIndex; // -1 for a call on a class
        int classIndex;
        std::string function;
        // Arguments are truncated to int; a string argument records 0 here, and its type shows
        // only in argTypes.
        std::vector<int> args;
        bool broadcast;
        std::vector<std::string> argTypes; // as scripts see them: "number", "text", ...
    };
    // The values a function returns, given the call.
    std::function<std::vector<Value>(const Call&)> answer;
    // Runs after the call is recorded, before the results go back.
    std::function<void(const Call&)> during;
    std::vector<Call> calls;
    std::vector<std::string> errors;
    std::vector<Value> stack;
    // Returned by pointer from GetCurrentUnit, so whatever the caller writes into it stays visible
    // to the test.
    vlx::LuaCallFrame frame = {nullptr, -1};
    // Setting it false makes every CheckArgCount fail with code 1.
    bool argCountOk = true;

    static Value True()
    {
        Value v;
        v.type = vlx::LUA_VALUE_BOOLEAN;
        v.boolean = true;
        return v;
    }
    static Value Number(double n)
    {
        Value v;
        v.type = vlx::LUA_VALUE_NUMBER;
        v.number = n;
        return v;
    }
    // "unit:function(args)" of every call, in order.
    std::vector<std::string> Trace(FakeUnitFactory* factory) const
    {
        std::vector<std::string> out;
        for (const Call& call : calls) {
            vlx::IVLUnit* unit = call.unitIndex >= 0 ? factory->GetUnit(call.unitIndex) : nullptr;
            std::string line = (unit ? *unit->GetName() : "class" + std::to_string(call.classIndex)) + ":" + call.function + "(";
            for (size_t i = 0; i < call.args.size(); ++i) line += (i ? "," : "") + std::to_string(call.args[i]);
            out.push_back(line + ")");
        }
        return out;
    }

    int CallUnitFunction(vlx::ScriptCall* call) override
    {
        Call record{call->unit ? call->unit->GetIndex() : -1, call->classIndex, call->functionName, {},
                    (call->flags & vlx::SCRIPT_CALL_BROADCAST) != 0, {}};
        // The top n values are the arguments, bottom first. If fewer values are on the stack than
        // argumentCount, only those present are taken. Example: with stack [5, 7, 9] and
        // argumentCount 2, the args are 7 and 9. The arguments are not popped.
        const int n = std::min<int>(call->argumentCount, static_cast<int>(stack.size()));
        for (size_t i = stack.size() - n; i < stack.size(); ++i) {
            record.args.push_back(static_cast<int>(stack[i].number));
            record.argTypes.push_back(stack[i].type == vlx::LUA_VALUE_NUMBER   ? "number"
                                      : stack[i].type == vlx::LUA_VALUE_STRING ? "text"
                                                                               : "?");
        }
        calls.push_back(record);
        // `during` runs before `answer`, so it can change units, for example disabling the caller,
        // before the results are built.
        if (during) during(record);
        std::vector<Value> results = answer ? answer(record) : std::vector<Value>();
        // The results are pushed above the arguments, which are still on the stack.
        for (const Value& v : results) stack.push_back(v);
        if (call->resultCount) *call->resultCount = static_cast<int>(results.size());
        // active is false when the called unit has been disabled by the time the call returns.
        call->active = !call->unit || call->unit->IsParentEnabled();
        return 0;
    }
    vlx::LuaCallFrame* GetCurrentUnit() override { return &frame; }
    // Every state shares one stack, so each state reports the same top.
    int GetTop(lua_State*) override { return static_cast<int>(stack.size()); }
    int CheckArgCount(lua_State*, int, bool) override { return argCountOk ? 0 : 1; }
    int Pop(lua_State*, int n) override
    {
        // Popping more values than the stack holds empties it without failing.
        stack.resize(stack.size() - std::min<size_t>(n, stack.size()));
        return 0;
    }
    int GetType(lua_State*, int position, vlx::LuaValueType* out) override
    {
        *out = At(position).type;
        return 0;
    }
    bool ToBoolean(lua_State*, int position) override { return At(position).boolean; }
    double ToNumber(lua_State*, int position) override { return At(position).number; }
    int ToInteger(lua_State*, int position) override { return static_cast<int>(At(position).number); }
    int PushInteger(lua_State*, int value) override
    {
        stack.push_back(Number(value));
        return 0;
    }
    int PushNumber(lua_State*, double value) override
    {
        stack.push_back(Number(value));
        return 0;
    }
    int PushString(lua_State*, const char* text) override
    {
        Value v;
        v.type = vlx::LUA_VALUE_STRING;
        // A null text is pushed as an empty string.
        v.text = text ? text : "";
        stack.push_back(v);
        return 0;
    }
    int ReportError(lua_State*, const char* message) override
    {
        errors.push_back(message);
        return 0;
    }

private:
    Value& At(int position)
    {
        static Value none;
        const int size = static_cast<int>(stack.size());
        // Positions follow Lua indexing: positive from the bottom starting at 1, negative from the
        // top. With 3 values, 1 maps to index 0 and -1 to index 2, while 4 or -4 return the shared
        // nil value `none`, which reads as nil, false and 0.
        const int i = position < 0 ? size + position : position - 1;
        return i >= 0 && i < size ? stack[i] : none;
    }
};

class FakeInputDevice : public vlx::IVLInputDevice {
public:
    // Set it with `mouse` to queue one mouse state. GetMouseState hands that state out once and
    // then reports false until the flag is set again.
    bool mouseFresh = false;
    vlx::VLMouseState mouse;
    std::vector<vlx::VLKeyEvent> keys;
    std::vector<vlx::VLJoystickState> joysticks;
    std::vector<std::pair<int, int>> moves;
    std::map<vlx::u32, char> characters;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLInputDevice>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    bool GetMouseState(vlx::VLMouseState* out) override
    {
        if (!mouseFresh) return false;
        *out = mouse;
        mouseFresh = false;
        return true;
    }
    bool GetKeyEvents(vlx::VLKeyEvents* out) override
    {
        // Always reports true, with a count of 0 when nothing is queued. The whole queue is
        // cleared on each read, so keys past kMaxEvents are dropped rather than carried over to
        // the next read.
        out->count = static_cast<vlx::u32>(std::min<size_t>(keys.size(), vlx::VLKeyEvents::kMaxEvents));
        for (vlx::u32 i = 0; i < out->count; ++i) out->events[i] = keys[i];
        keys.clear();
        return true;
    }
    int GetJoystickCount() override { return static_cast<int>(joysticks.size()); }
    bool GetJoystickState(int index, vlx::VLJoystickState* out) override
    {
        if (index < 0 || index >= static_cast<int>(joysticks.size())) return false;
        *out = joysticks[index];
        return true;
    }
    char KeycodeToChar(vlx::u32 code) override
    {
        auto it = characters.find(code);
        // Unmapped key codes give character 0.
        return it == characters.end() ? 0 : it->second;
    }
    int SetMousePosition(const int* position) override
    {
        // Records each requested position; the reported mouse state is not changed.
        moves.emplace_back(position[0], position[1]);
        return 0;
    }
    bool GetPointerState(vlx::VLPointerState*) override { return false; }
    int GetJoystickInfo(int, void*) override { return 0; }
};

// Only the screen mode and the screen rectangle matter here.
class FakeScreen : public vlx::IVLGraphicDevice {
public:
    vlx::VLScreenMode mode;
    // GetScreenRect gives null until the test sets this flag.
    bool hasRect = false;
    vlx::VLRect4 rect = {0, 0, 0, 0};
    // Counts the calls to Present.
    int presents = 0;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLGraphicDevice>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int GetClearFlags() override { return 0; }
    int SetClearTarget(int) override { return 0; }
    int GetClearTarget() override { return 0; }
    int BeginScene(int) override { return 0; }
    int EndScene() override { return 0; }
    int Clear() override { return 0; }
    int Present() override
    {
        ++presents;
        return 0;
    }
    const vlx::VLRect4* GetScreenRect() override { return hasRect ? &rect : nullptr; }
    int SetViewport(const vlx::VLRect4*) override { return 0; }
    // Capture and the video-memory query always fail with code 1.
    int CaptureScreen(void*, bool) override { return 1; }
    int Reset() override { return 0; }
    int GetAdapterDescription(std::string*) override { return 0; }
    int SetScreenMode(const vlx::VLScreenMode* value) override
    {
        mode = *value;
        return 0;
    }
    const vlx::VLScreenMode* GetScreenMode() override { return &mode; }
    // The mode list is always empty.
    const std::vector<vlx::VLScreenMode>* GetScreenModes() override { return &modes_; }
    int GetVideoMemory(vlx::VLVideoMemory*) override { return 1; }

private:
    std::vector<vlx::VLScreenMode> modes_;
};

class FakeGraphic : public vlx::IVLGraphic {
public:
    float scale[2] = {1.0f, 1.0f};
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLGraphic>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    const float* GetScale2D() override { return scale; }
    // Texture creation and sized loading null the out pointer and fail with 1; LoadTexture fails
    // without touching its out pointer.
    int CreateTexture(const int*, bool, bool, vlx::IVLResourceTexture** out) override
    {
        *out = nullptr;
        return 1;
    }
    int LoadTexture(const char*, vlx::IVLResourceNotifier*, vlx::IVLResourceTexture**, bool) override { return 1; }
    int LoadTextureSized(const char*, vlx::IVLResourceNotifier*, vlx::IVLResourceTexture** out, int, int, bool,
                         bool) override
    {
        *out = nullptr;
        return 1;
    }
    int SetTexture(int, vlx::IVLResourceTexture*) override { return 1; }
    int ResetTextures() override { return 0; }
    int SetScale2D(const float* value) override
    {
        scale[0] = value[0];
        scale[1] = value[1];
        return 0;
    }
    // Returns a pointer to the live array, so later SetOffset2D calls show through it; GetScale2D
    // works the same way for the scale.
    const int* GetOffset2D() override { return offset; }
    int SetOffset2D(const int* value) override
    {
        offset[0] = value[0];
        offset[1] = value[1];
        return 0;
    }
    int SetRenderTarget(vlx::IVLResourceTexture*) override { return 0; }
    int ClearTextureCache() override { return 0; }

    int offset[2] = {0, 0};
};

// A native listener that records what reaches it; it answers IVLUnit with its
// unit when it has one.
class RecordingListener : public vlx::IVLInputListener {
public:
    struct Event {
        // The bits as they arrived, before this listener removed the ones it consumes.
        unsigned bits;
        int a;
        int b;
    };
    std::vector<Event> events;
    bool listening = true;
    unsigned clear = 0; // bits it consumes
    vlx::IVLUnit* unit = nullptr;
    std::function<void()> onInput;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        // Answers only IVLUnit's IID, and only when a unit is set; every other IID, including the
        // listener interface's own, gets code 2. No reference is added to the unit it hands out.
        if (unit && *id == vlx::IVLUnit::IID) {
            *out = unit;
            return 0;
        }
        *out = nullptr;
        return 2;
    }
    bool IsListening() override { return listening; }
    int OnInput(unsigned* bits, int a, int b) override
    {
        events.push_back({*bits, a, b});
        *bits &= ~clear;
        if (onInput) onInput();
        return 0;
    }
};

} // namespace vlxtest
