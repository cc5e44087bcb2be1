#pragma once
// The input manager: polls the input device once a frame, rescales the mouse
// into the scene's viewport and hands the events to native and script
// listeners, three lists by priority, each in insertion order.
#include <bitset>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>
#include "VLInputListenerEntry.h"
#include "VLInputUnitWatch.h"
#include "vlx/IVLInput.h"
#include "vlx/IVLLinker.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"
#include "vlx/VLLuaLibrary.h"

namespace vlx {

class IVLInputDevice;
class IVLLua;
class IVLUnitFactory;

class VLInput : public IVLInput, public VLLuaLibrary, public IVLLinker, public IVLModule, public Singleton<VLInput> {
public:
    static constexpr int kListCount = 3;
    static constexpr u64 kCommandsPropertyId = 0x0019977187D90B77ull;
    static constexpr u64 kLogLeftClicksPropertyId = 0x003453B63F7331F2ull;

    // Where a unit's draw index comes from: by default the unit object's.
    typedef s32 (*DrawIndexSource)(IVLUnit* unit);

    VLInput() = default;
    ~VLInput() override;

    // IVLUnknown: answers IVLInput only.
    int QueryInterface(const u64* id, void** out) override;

    // IVLInput
    int AddListener(unsigned eventMask, IVLInputListener* listener) override;
    int RemoveListener(IVLInputListener* listener) override;

    // VLLuaLibrary ("VLInput")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // IVLLinker: a closing unit takes all its entries with it.
    int OnTargetClosed(IVLUnit* unit) override;
    int OnTargetChanged(IVLUnit* unit) override { return 0; }

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;
    // 1 without an input device.
    int Update(float dt) override;

    // Script side, for the running script's unit or class.
    int RegisterScriptListener(u32 eventMask, IVLUnit* unit, s32 classIndex);
    int UnregisterScriptListener(IVLUnit* unit, s32 classIndex);
    // 4 when the unit or class has no entry, 3 for a priority outside 0-2.
    int SetListenerPriority(IVLUnit* unit, s32 classIndex, int priority);
    // (x, y) in the 2D scene, sent to the device in screen-mode pixels.
    int SetMousePosition(int x, int y);

    const std::list<VLInputListenerEntry>& Entries(int list) const { return lists_[list]; }
    bool IsCommandMode() const { return commandMode_; }
    bool* CommandsValue() { return &commands_; }
    bool* LogLeftClicksValue() { return &logLeftClicks_; }
    void SetDrawIndexSource(DrawIndexSource source) { drawIndexSource_ = source; }
    // Where the unit was drawn in the last frame (higher is on top), -1 when not drawn.
    s32 DrawIndexOf(IVLUnit* unit) const { return drawIndexSource_(unit); }

private:
    typedef std::list<VLInputListenerEntry> EntryList;

    // Where a walk stands; a removal of that entry moves it on.
    struct WalkCursor {
        int list;
        EntryList::iterator position;
        bool movedOn;
    };

    // A unit collected for the mouse dispatch, watched while it is dispatched.
    struct MouseTarget {
        std::unique_ptr<VLInputUnitWatch> watch;
        u32 eventMask;
        s32 drawIndex;
    };

    // A unit on the way down to its deepest descendants, with the children
    // it has yet to hand the event to.
    struct DispatchLevel {
        std::unique_ptr<VLInputUnitWatch> watch;
        IVLUnit* entered; // as it was entered, to leave the path by
        std::vector<int> children;
        std::size_t next;
    };

    struct ScriptOutcome {
        bool consumed;
        bool active;
    };

    enum class UnitTest { Enabled, Visible };

    int AddEntry(const VLInputListenerEntry& entry);
    void RemoveEntry(int list, EntryList::iterator position);
    // The first script entry of the unit (by index), or of the class without a unit.
    bool FindScriptEntry(IVLUnit* unit, s32 classIndex, int* list, EntryList::iterator* position);
    bool HasEntryOfUnit(IVLUnit* unit) const;
    void ClearLists();

    // Walks one list; a script entry gets the named call with scriptArgCount of
    // (a, b), or is collected into targets when targets is given.
    void WalkList(int list, u32* bits, UnitTest test, int a, int b, const char* scriptFunction, int scriptArgCount,
                  std::vector<MouseTarget>* targets);
    bool PassesUnitTest(IVLUnit* unit, UnitTest test);
    void CollectTargets(const VLInputListenerEntry& entry, std::vector<MouseTarget>* targets);
    ScriptOutcome CallScript(IVLUnit* unit, s32 classIndex, const char* function, int argCount, int a, int b);
    // The unit's descendants, the deepest first, then the unit; a walk of
    // its own rather than a recursion, as a chain of children may be deep.
    void DispatchToUnit(IVLUnit* unit, u32 mask, u32* bits, int x, int y);
    static DispatchLevel EnterLevel(IVLUnit* unit, std::unordered_set<IVLUnit*>* path);
    // The mouse events of one unit, until it closes or goes inactive.
    void DispatchEvents(const VLInputUnitWatch& watch, u32 mask, u32* bits, int x, int y);

    void UpdateJoysticks(IVLInputDevice* device);
    void UpdateMouse(IVLInputDevice* device);
    void UpdateKeys(IVLInputDevice* device);
    // The viewport, the screen mode's size and the 2D scale; false without a
    // graphic device.
    bool GetMouseFrame(int viewport[4], double* width, double* height, double* scaleX, double* scaleY);
    void RegisterProperties();
    // Until the host names the source, no unit has been drawn.
    static s32 NoDrawIndex(IVLUnit* unit);

    EntryList lists_[kListCount];
    IVLLua* lua_ = nullptr;
    IVLUnitFactory* unitFactory_ = nullptr;
    u8 buttonStates_[16] = {};
    std::vector<WalkCursor*> walks_;
    std::bitset<256> keyStates_;
    bool commandMode_ = false;
    bool commands_ = false;
    bool logLeftClicks_ = false;
    DrawIndexSource drawIndexSource_ = NoDrawIndex;
};

} // namespace vlx
