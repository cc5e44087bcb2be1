/*
 * Turns the input device's joystick, mouse and key state into input events once a frame and
 * delivers them to native and script listeners, and gives scripts a "VLInput" Lua library to
 * register, unregister and reprioritise their units. Entries live in three lists walked from the
 * highest priority down; each event is a bit in a mask that a listener can consume, and the walk
 * of a list stops once every bit is gone. Mouse button events go to script units picked in draw
 * order, then down each unit's children before the unit itself. Listeners may be added or removed
 * while a walk runs, so each walk registers a cursor in walks_ that removals move past the removed
 * entry.
 */
#include "VLInput.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "core/VLPropertyRow.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLInputDevice.h"
#include "vlx/IVLInputListener.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLLua.h"
#include "platform/os/OsVirtualKey.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SFindUnit.h"
#include "vlx/ScriptCall.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

namespace {

// The union of the button bits; only when one of them is due does DispatchEvents hit-test the
// unit.
constexpr u32 kMouseButtons = EVENT_MOUSE_LDOWN | EVENT_MOUSE_RDOWN | EVENT_MOUSE_LUP | EVENT_MOUSE_RUP |
                              EVENT_MOUSE_LDBLDOWN | EVENT_MOUSE_RDBLDOWN;

struct MouseButtonEvent {
    u32 bit;
    const char* function;
};

// The order in which one unit receives its button events.
const MouseButtonEvent kButtonEvents[] = {
    {EVENT_MOUSE_LDOWN, "OnMouseLDown"},      {EVENT_MOUSE_RDOWN, "OnMouseRDown"},
    {EVENT_MOUSE_LUP, "OnMouseLUp"},          {EVENT_MOUSE_RUP, "OnMouseRUp"},
    {EVENT_MOUSE_LDBLDOWN, "OnMouseLDblDown"}, {EVENT_MOUSE_RDBLDOWN, "OnMouseRDblDown"},
};

// A coordinate computed in floating point: half added, truncated toward zero,
// kept inside the int range so that a wild device value cannot overflow.
int RoundCoordinate(double value)
{
    // Worked values: 2.5 gives trunc(3.0) = 3, -0.7 gives trunc(-0.2) = 0, and -2.5 gives
    // trunc(-2.0) = -2, so negative halves round toward zero.
    if (std::isnan(value)) return 0;
    const double rounded = std::trunc(value + 0.5);
    return static_cast<int>(std::min(std::max(rounded, -2147483648.0), 2147483647.0));
}

// The library handed to each script function is this manager, registered under "VLInput" in Init
// stage 1.
VLInput* Manager(VLLuaLibrary* library) { return static_cast<VLInput*>(library); }

IVLLua* ScriptLua() { return HostQuery<IVLLua>(); }

// The running script's unit and class; {null, -1} outside any call.
LuaCallFrame CurrentFrame(IVLLua* lua)
{
    LuaCallFrame* frame = lua->GetCurrentUnit();
    return frame ? *frame : LuaCallFrame{nullptr, -1};
}

int ScriptRegisterListener(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = ScriptLua();
    // A wrong argument count ends the call with no results and no registration.
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    // Outside any call the frame is {null, -1}, so the entry gets neither a unit nor a class.
    const LuaCallFrame frame = CurrentFrame(lua);
    Manager(library)->RegisterScriptListener(static_cast<u32>(lua->ToInteger(L, 1)), frame.unit, frame.classIndex);
    return 0;
}

int ScriptUnregisterListener(VLLuaLibrary* library, lua_State*)
{
    IVLLua* lua = ScriptLua();
    if (!lua) return 0;
    const LuaCallFrame frame = CurrentFrame(lua);
    Manager(library)->UnregisterScriptListener(frame.unit, frame.classIndex);
    return 0;
}

int ScriptSetListenerPriority(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = ScriptLua();
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    const int priority = lua->ToInteger(L, 1);
    // The check uses the script constants' range; SetListenerPriority repeats it against the list
    // count.
    if (priority < LISTENER_HIGH_PRIORITY || priority > LISTENER_LOW_PRIORITY) {
        lua->ReportError(L, "Invalid listener priority.");
        return 0;
    }
    const LuaCallFrame frame = CurrentFrame(lua);
    if (Manager(library)->SetListenerPriority(frame.unit, frame.classIndex, priority) != 0)
        lua->ReportError(L, "Listener not registered.");
    return 0;
}

int ScriptKeycodeToChar(VLLuaLibrary*, lua_State* L)
{
    IVLLua* lua = ScriptLua();
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    IVLInputDevice* device = HostQuery<IVLInputDevice>();
    // Without a device, or for a code with no character, c is 0 and the pushed text is empty.
    const char c = device ? device->KeycodeToChar(static_cast<u32>(lua->ToInteger(L, 1))) : 0;
    const char text[2] = {c, 0};
    lua->PushString(L, text);
    return 1;
}

int ScriptSetMousePosition(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = ScriptLua();
    if (!lua || lua->CheckArgCount(L, 2, false) != 0) return 0;
    Manager(library)->SetMousePosition(lua->ToInteger(L, 1), lua->ToInteger(L, 2));
    return 0;
}

// Both tables end with a null entry that marks their end for the Lua host.
const LuaFunctionDef kFunctions[] = {
    {"RegisterListener", ScriptRegisterListener,
     "(mask): mask is a sum of EVENT_* constants (EVENT_KEY_DOWN + EVENT_KEY_UP); the calling "
     "unit's script then receives the matching events (OnKeyDown...); a second call adds to the mask. "
     "OnMouseMove comes wherever the pointer is, but the button events (OnMouseLDown...) only while "
     "the pointer is on the unit as the mouse picks it, unless the unit's "
     "Flags_AcceptAllInput is true: then a click anywhere in the viewport reaches it"},
    {"UnregisterListener", ScriptUnregisterListener,
     "(): the calling unit's script stops receiving input events"},
    {"SetListenerPriority", ScriptSetListenerPriority,
     "(priority): a LISTENER_*_PRIORITY constant; listeners of a higher priority receive "
     "each event first; the calling unit must have called RegisterListener"},
    {"KeycodeToChar", ScriptKeycodeToChar,
     "(code) -> text: the character of a key code as OnKeyDown gives it; empty for none"},
    {"SetMousePosition", ScriptSetMousePosition,
     "(x, y): moves the mouse pointer to that point of the scene viewport"},
    {nullptr, nullptr},
};

const SLuaClassConstant kConstants[] = {
    {"EVENT_MOUSE_LDOWN", 0, "1"},
    {"EVENT_MOUSE_RDOWN", 0, "2"},
    {"EVENT_MOUSE_LUP", 0, "8"},
    {"EVENT_MOUSE_RUP", 0, "16"},
    {"EVENT_MOUSE_LDBLDOWN", 0, "64"},
    {"EVENT_MOUSE_RDBLDOWN", 0, "128"},
    {"EVENT_MOUSE_MOVE", 0, "512"},
    {"EVENT_KEY_DOWN", 0, "1024"},
    {"EVENT_KEY_UP", 0, "2048"},
    {"EVENT_BUTTON_DOWN", 0, "4096"},
    {"EVENT_BUTTON_UP", 0, "8192"},
    {"LISTENER_HIGH_PRIORITY", 0, "0"},
    {"LISTENER_NORMAL_PRIORITY", 0, "1"},
    {"LISTENER_LOW_PRIORITY", 0, "2"},
    {nullptr, 0, nullptr},
};

} // namespace

VLInput::~VLInput() { ClearLists(); }

int VLInput::QueryInterface(const u64* id, void** out)
{
    // Any other interface id gets a null out and result 2.
    if (AnswerInterface<IVLInput>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLInput::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLInput::GetConstants(const SLuaClassConstant** out)
{
    *out = kConstants;
    return 0;
}

// ---------------------------------------------------------------- stages

int VLInput::Init(int stage)
{
    switch (stage) {
    case 1:
        // Services are fetched once here and used by CallScript and CollectTargets; both treat a
        // null as "no script delivery".
        unitFactory_ = HostQuery<IVLUnitFactory>();
        lua_ = HostQuery<IVLLua>();
        if (lua_) lua_->RegisterLibrary("VLInput", this);
        keyStates_.reset();
        commandMode_ = false;
        commands_ = false;
        logLeftClicks_ = false;
        break;
    case 2:
        // Every button starts released, so a button already held at start shows up as a first
        // change on its first update.
        std::fill(std::begin(buttonStates_), std::end(buttonStates_), 0);
        RegisterProperties();
        break;
    default:
        break;
    }
    return 0;
}

int VLInput::Release(int stage)
{
    // Each entry goes through RemoveEntry, so every unit loses this manager as its linker.
    if (stage == 2) ClearLists();
    return 0;
}

void VLInput::RegisterProperties()
{
    // The rows point at the members, so editing a property changes commands_ or logLeftClicks_
    // directly.
    const VLPropertyRow rows[] = {
        {&commands_, VL_PROP_BOOL, "Commands", "Commands", kCommandsPropertyId},
        {&logLeftClicks_, VL_PROP_BOOL, "Log left clicks", "LogLeftClicks", kLogLeftClicksPropertyId},
    };
    RegisterPropertyRows("Input", rows);
}

// ---------------------------------------------------------------- lists

int VLInput::AddListener(unsigned eventMask, IVLInputListener* listener)
{
    VLInputListenerEntry entry;
    entry.eventMask = eventMask;
    entry.listener = listener;
    // A native listener that is also a unit is tied to it, so it is visibility- or enable-tested
    // and leaves when the unit closes.
    entry.unit = QueryInterfaceT<IVLUnit>(listener);
    entry.classIndex = entry.unit ? entry.unit->GetClassIndex() : -1;
    entry.kind = VLInputListenerEntry::kNative;
    return AddEntry(entry);
}

int VLInput::RegisterScriptListener(u32 eventMask, IVLUnit* unit, s32 classIndex)
{
    VLInputListenerEntry entry;
    entry.eventMask = eventMask;
    entry.unit = unit;
    entry.classIndex = classIndex;
    entry.kind = VLInputListenerEntry::kScript;
    return AddEntry(entry);
}

int VLInput::AddEntry(const VLInputListenerEntry& entry)
{
    for (EntryList& list : lists_) {
        for (VLInputListenerEntry& existing : list) {
            // An identical registration only widens the mask: registering KEY_DOWN then KEY_UP
            // gives one entry with both bits, in the list where it already stood.
            if (existing.unit == entry.unit && existing.classIndex == entry.classIndex &&
                existing.listener == entry.listener) {
                existing.eventMask |= entry.eventMask;
                return 0;
            }
        }
    }
    // New entries always start at normal priority; SetListenerPriority moves them later.
    lists_[LISTENER_NORMAL_PRIORITY].push_back(entry);
    // Linking makes the unit call OnTargetClosed when it closes, which drops its entries.
    if (entry.unit) entry.unit->AddLinker(this);
    return 0;
}

int VLInput::RemoveListener(IVLInputListener* listener)
{
    for (int list = 0; list < kListCount; ++list) {
        for (auto it = lists_[list].begin(); it != lists_[list].end(); ++it) {
            if (it->listener != listener) continue;
            RemoveEntry(list, it);
            return 0;
        }
    }
    // 4 means the listener was in no list.
    return 4;
}

int VLInput::UnregisterScriptListener(IVLUnit* unit, s32 classIndex)
{
    int list = 0;
    EntryList::iterator position;
    // An unknown unit or class is not an error here: the result is 0 either way.
    if (FindScriptEntry(unit, classIndex, &list, &position)) RemoveEntry(list, position);
    return 0;
}

int VLInput::SetListenerPriority(IVLUnit* unit, s32 classIndex, int priority)
{
    if (priority < 0 || priority >= kListCount) return 3;
    int list = 0;
    EntryList::iterator position;
    if (!FindScriptEntry(unit, classIndex, &list, &position)) return 4;
    // Asking for the current priority leaves the entry where it is.
    if (list == priority) return 0;
    // The copy goes to the end of the new list, so it is last of its priority.
    lists_[priority].push_back(*position);
    // The copy keeps the unit's linker: remove the entry without the unlink.
    for (WalkCursor* walk : walks_) {
        // A cursor standing on the moved entry is stepped past it before the erase invalidates its
        // iterator.
        if (walk->list != list || walk->position != position || walk->movedOn) continue;
        ++walk->position;
        walk->movedOn = true;
    }
    lists_[list].erase(position);
    return 0;
}

// A unit's entries are found by its index, so that a script reaches the entry
// of its unit whatever face registered it; a class-wide script has none.
bool VLInput::FindScriptEntry(IVLUnit* unit, s32 classIndex, int* list, EntryList::iterator* position)
{
    const int unitIndex = unit ? unit->GetIndex() : -1;
    for (int l = 0; l < kListCount; ++l) {
        for (auto it = lists_[l].begin(); it != lists_[l].end(); ++it) {
            // A class-wide entry matches only a script entry without a unit and with the same
            // class index.
            const bool match = unit ? it->unit && it->unit->GetIndex() == unitIndex
                                    : !it->unit && it->kind == VLInputListenerEntry::kScript &&
                                          it->classIndex == classIndex;
            if (!match) continue;
            *list = l;
            *position = it;
            return true;
        }
    }
    return false;
}

void VLInput::RemoveEntry(int list, EntryList::iterator position)
{
    // Cursors move first, because erase invalidates the iterator they hold; movedOn stops WalkList
    // from stepping a second time.
    for (WalkCursor* walk : walks_) {
        if (walk->list != list || walk->position != position || walk->movedOn) continue;
        ++walk->position;
        walk->movedOn = true;
    }
    IVLUnit* unit = position->unit;
    lists_[list].erase(position);
    // A unit without entries no longer needs to tell us that it closes.
    if (unit && !HasEntryOfUnit(unit)) unit->RemoveLinker(this);
}

bool VLInput::HasEntryOfUnit(IVLUnit* unit) const
{
    for (const EntryList& list : lists_) {
        for (const VLInputListenerEntry& entry : list)
            if (entry.unit == unit) return true;
    }
    return false;
}

int VLInput::OnTargetClosed(IVLUnit* unit)
{
    for (int list = 0; list < kListCount; ++list) {
        for (auto it = lists_[list].begin(); it != lists_[list].end();) {
            // The successor is taken before the erase; a cursor on the erased entry moves to it.
            auto next = std::next(it);
            if (it->unit == unit) {
                for (WalkCursor* walk : walks_) {
                    if (walk->list != list || walk->position != it || walk->movedOn) continue;
                    walk->position = next;
                    walk->movedOn = true;
                }
                // No unlink here: the unit is the one closing.
                lists_[list].erase(it);
            }
            it = next;
        }
    }
    return 0;
}

void VLInput::ClearLists()
{
    for (int list = 0; list < kListCount; ++list) {
        while (!lists_[list].empty()) RemoveEntry(list, lists_[list].begin());
    }
}

// ---------------------------------------------------------------- frame

// The devices are asked for at each use, never kept: a device module that
// fails a later stage is closed by the loader, and none may be there at all.
int VLInput::Update(float)
{
    IVLInputDevice* device = HostQuery<IVLInputDevice>();
    // Without a device no event of any kind is produced this frame.
    if (!device) return 1;
    // Within a frame joystick events come first, then mouse, then keys.
    UpdateJoysticks(device);
    UpdateMouse(device);
    UpdateKeys(device);
    return 0;
}

void VLInput::UpdateJoysticks(IVLInputDevice* device)
{
    const int count = device->GetJoystickCount();
    for (int joystick = 0; joystick < count; ++joystick) {
        VLJoystickState state;
        // A joystick whose state cannot be read is skipped, not treated as released.
        if (!device->GetJoystickState(joystick, &state)) continue;
        for (int button = 0; button < VLJoystickState::kButtons; ++button) {
            // The high bit of a button byte means pressed; only a change from the stored state
            // makes an event.
            const u8 pressed = (state.buttons[button] & 0x80) ? 1 : 0;
            if (pressed == buttonStates_[button]) continue;
            buttonStates_[button] = pressed;
            u32 bits = pressed ? u32{EVENT_BUTTON_DOWN} : u32{EVENT_BUTTON_UP};
            const char* function = pressed ? "OnButtonDown" : "OnButtonUp";
            for (int list = 0; list < kListCount; ++list)
                WalkList(list, &bits, UnitTest::Enabled, joystick, button, function, 2, nullptr);
        }
    }
}

bool VLInput::GetMouseFrame(int viewport[4], double* width, double* height, double* scaleX, double* scaleY)
{
    IVLGraphicDevice* graphicDevice = HostQuery<IVLGraphicDevice>();
    const VLScreenMode* mode = graphicDevice ? graphicDevice->GetScreenMode() : nullptr;
    if (!mode) return false;
    IVLSceneManager* scene = HostQuery<IVLSceneManager>();
    const VLRect4* rect = scene ? scene->GetCurrentViewport() : nullptr;
    const int full[4] = {0, 0, mode->width, mode->height};
    // Without a scene viewport the whole screen mode is the viewport.
    std::copy(rect ? *rect : full, (rect ? *rect : full) + 4, viewport);
    IVLGraphic* graphic = HostQuery<IVLGraphic>();
    const float* scale = graphic ? graphic->GetScale2D() : nullptr;
    *width = mode->width;
    *height = mode->height;
    *scaleX = scale ? scale[0] : 1.0;
    *scaleY = scale ? scale[1] : 1.0;
    // An empty viewport or a scale of zero or of no number maps nothing anywhere.
    return viewport[2] > viewport[0] && viewport[3] > viewport[1] && *scaleX != 0.0 && *scaleY != 0.0 &&
           !std::isnan(*scaleX) && !std::isnan(*scaleY);
}

void VLInput::UpdateMouse(IVLInputDevice* device)
{
    VLMouseState state;
    if (!device->GetMouseState(&state)) return;
    int viewport[4];
    double w = 0.0, h = 0.0, sx = 1.0, sy = 1.0;
    // No graphic device, an empty viewport or an unusable scale drops the whole mouse update.
    if (!GetMouseFrame(viewport, &w, &h, &sx, &sy)) return;
    const double viewWidth = static_cast<double>(viewport[2]) - viewport[0];
    const double viewHeight = static_cast<double>(viewport[3]) - viewport[1];
    // Device pixels map into the scaled 2D scene: with a mode of 800 wide, viewport x from 100 to
    // 500 and scale 1, a device x of 300 gives 800 * 200 / 400 = 400.
    int x = RoundCoordinate(w * (static_cast<double>(state.x) - viewport[0]) / (viewWidth * sx));
    int y = RoundCoordinate(h * (static_cast<double>(state.y) - viewport[1]) / (viewHeight * sy));
    const int dx = RoundCoordinate(w * state.dx / (viewWidth * sx));
    const int dy = RoundCoordinate(h * state.dy / (viewHeight * sy));

    bool outside = false;
    // A viewport may span more than the int range.
    const long long maxX = static_cast<long long>(viewport[2]) - viewport[0] - 1;
    const long long maxY = static_cast<long long>(viewport[3]) - viewport[1] - 1;
    // The point is clamped into the viewport; clamping marks it outside, which still lets movement
    // through but drops every button bit.
    if (x < 0) x = 0, outside = true;
    if (y < 0) y = 0, outside = true;
    if (x > maxX) x = static_cast<int>(maxX), outside = true;
    if (y > maxY) y = static_cast<int>(maxY), outside = true;

    // A move event is sent only for a non-zero rounded motion, wherever the pointer is.
    u32 bits = (dx != 0 || dy != 0) ? u32{EVENT_MOUSE_MOVE} : 0u;
    if (!outside) {
        if (state.leftDown) bits |= EVENT_MOUSE_LDOWN;
        if (state.rightDown) bits |= EVENT_MOUSE_RDOWN;
        if (state.leftUp) bits |= EVENT_MOUSE_LUP;
        if (state.rightUp) bits |= EVENT_MOUSE_RUP;
        if (state.leftDoubleDown) bits |= EVENT_MOUSE_LDBLDOWN;
        if (state.rightDoubleDown) bits |= EVENT_MOUSE_RDBLDOWN;
    }

    // Each list collects and dispatches its own targets; later lists see only bits left
    // unconsumed.
    for (int list = 0; list < kListCount && bits; ++list) {
        std::vector<MouseTarget> targets;
        // Native entries get OnInput during the walk; script entries are only collected here.
        WalkList(list, &bits, UnitTest::Enabled, x, y, nullptr, 0, &targets);
        // Topmost first: each place takes the first of the highest draw
        // index among those left.
        for (size_t i = 0; i < targets.size(); ++i) {
            size_t best = i;
            for (size_t j = i + 1; j < targets.size(); ++j)
                if (targets[j].drawIndex > targets[best].drawIndex) best = j;
            // With the default draw index source every unit gives -1, so no swap happens and the
            // collection order stands.
            std::swap(targets[i], targets[best]);
        }
        for (const MouseTarget& target : targets) {
            // A unit closed by an earlier call of this dispatch is skipped.
            if ((target.eventMask & bits) != 0 && target.watch->Unit())
                DispatchToUnit(target.watch->Unit(), target.eventMask, &bits, x, y);
        }
    }
}

void VLInput::UpdateKeys(IVLInputDevice* device)
{
    VLKeyEvents events;
    if (!device->GetKeyEvents(&events)) return;
    // The count is capped at the buffer size, so a device reporting more events cannot read past
    // it.
    const u32 count = std::min(events.count, VLKeyEvents::kMaxEvents);
    for (u32 i = 0; i < count; ++i) {
        const u8 code = events.events[i].code;
        const bool down = (events.events[i].state & 0x80) != 0;
        // The state is stored before the command check, so a held Control is already known when
        // F11 arrives.
        keyStates_[code] = down;
        if (commands_) {
            // With commands on, Ctrl+F11 toggles command mode; switching on, that F11 also goes to
            // the core; switching off, it reaches the listeners.
            if (code == vlos::OS_VK_F11 && keyStates_[vlos::OS_VK_CONTROL]) commandMode_ = !commandMode_;
            if (commandMode_) {
                if (VLCore* core = VLCore::Instance()) core->OnKeyPressed(code);
                continue;
            }
        }
        u32 bits = down ? u32{EVENT_KEY_DOWN} : u32{EVENT_KEY_UP};
        const char* function = down ? "OnKeyDown" : "OnKeyUp";
        for (int list = 0; list < kListCount; ++list)
            WalkList(list, &bits, UnitTest::Visible, code, 0, function, 1, nullptr);
    }
}

// ---------------------------------------------------------------- dispatch

void VLInput::WalkList(int list, u32* bits, UnitTest test, int a, int b, const char* scriptFunction,
                       int scriptArgCount, std::vector<MouseTarget>* targets)
{
    // The cursor lives on this stack frame and is in walks_ only during this call, so removals
    // made by the calls below can move it.
    WalkCursor cursor{list, lists_[list].begin(), false};
    walks_.push_back(&cursor);
    // The walk ends early once every bit has been consumed.
    while (cursor.position != lists_[list].end() && *bits) {
        cursor.movedOn = false;
        // A copy: the entry may leave the list during its own call.
        const VLInputListenerEntry entry = *cursor.position;
        const bool skipped = (entry.listener && !entry.listener->IsListening()) ||
                             (entry.unit && !PassesUnitTest(entry.unit, test));
        // A skipped entry still advances the cursor; it only gets no events.
        const u32 m = skipped ? 0 : entry.eventMask & *bits;
        if (m != 0) {
            if (entry.kind == VLInputListenerEntry::kNative) {
                u32 passed = m;
                entry.listener->OnInput(&passed, a, b);
                *bits = passed | (*bits & ~entry.eventMask);
            } else if (targets) {
                CollectTargets(entry, targets);
            } else {
                // A script consumes the bits it was called for only by returning true.
                if (CallScript(entry.unit, entry.classIndex, scriptFunction, scriptArgCount, a, b).consumed) *bits &= ~m;
            }
        }
        if (!cursor.movedOn) ++cursor.position;
    }
    walks_.erase(std::find(walks_.begin(), walks_.end(), &cursor));
}

bool VLInput::PassesUnitTest(IVLUnit* unit, UnitTest test)
{
    // Enabled checks the parent-enabled state, as DispatchToUnit does for children.
    return test == UnitTest::Visible ? unit->IsVisible() : unit->IsParentEnabled();
}

void VLInput::CollectTargets(const VLInputListenerEntry& entry, std::vector<MouseTarget>* targets)
{
    auto add = [&](IVLUnit* unit) {
        // Each target gets its own watch, so a unit closed by an earlier dispatch reads as null
        // rather than being called.
        targets->push_back({std::make_unique<VLInputUnitWatch>(unit), entry.eventMask, DrawIndexOf(unit)});
    };
    if (entry.unit) {
        add(entry.unit);
        return;
    }
    // A class-wide entry targets every visible unit of that class the factory finds; the class
    // index is checked again on each found unit.
    if (!unitFactory_ || entry.classIndex < 0) return;
    SFindUnit search;
    search.mode = FIND_BY_CLASS_INDEX;
    search.key.classIndex = entry.classIndex;
    IVLUnit* unit = nullptr;
    for (int found = unitFactory_->FindFirstUnit(&search, &unit); found == 0 && unit;
         found = unitFactory_->FindNextUnit(&search, &unit)) {
        if (unit->GetClassIndex() == entry.classIndex && unit->IsVisible()) add(unit);
        unit = nullptr;
    }
    // The search is closed even when nothing was found.
    unitFactory_->FindClose(&search);
}

VLInput::ScriptOutcome VLInput::CallScript(IVLUnit* unit, s32 classIndex, const char* function, int argCount, int a,
                                           int b)
{
    // Defaults: nothing consumed, still active, also when no script state exists.
    ScriptOutcome outcome{false, true};
    if (!lua_ || !unitFactory_) return outcome;
    lua_State* L = nullptr;
    bool shared = false;
    // A unit's own state may be shared, which the call is told; without a unit the class's state
    // is used and the call is broadcast to the class.
    if (unit)
        unitFactory_->GetScriptState(unit, &L, &shared);
    else if (classIndex >= 0)
        unitFactory_->GetClassData(classIndex, &L);
    if (!L) return outcome;

    // Whatever the call leaves (its arguments, its results) goes back to this height.
    const int base = lua_->GetTop(L);
    lua_->PushInteger(L, a);
    // A one-argument call pushes only a.
    if (argCount > 1) lua_->PushInteger(L, b);
    ScriptCall call(L, unit, function, shared);
    if (!unit) {
        call.classIndex = classIndex;
        call.flags = SCRIPT_CALL_BROADCAST;
    }
    call.argumentCount = argCount;
    int results = 0;
    call.resultCount = &results;
    lua_->CallUnitFunction(&call);
    const int top = lua_->GetTop(L);
    // Only a true boolean as the top result consumes the event; a nil, a number or a missing
    // result leaves it.
    if (results > 0 && top - base >= results) {
        LuaValueType type = LUA_VALUE_NIL;
        lua_->GetType(L, -1, &type);
        outcome.consumed = type == LUA_VALUE_BOOLEAN && lua_->ToBoolean(L, -1);
    }
    if (top > base) lua_->Pop(L, top - base);
    outcome.active = call.active;
    return outcome;
}

void VLInput::DispatchToUnit(IVLUnit* unit, u32 mask, u32* bits, int x, int y)
{
    // path holds the units entered on the current chain; levels is an explicit stack replacing
    // recursion.
    std::unordered_set<IVLUnit*> path;
    std::vector<DispatchLevel> levels;
    levels.push_back(EnterLevel(unit, &path));
    while (!levels.empty()) {
        DispatchLevel& level = levels.back();
        IVLUnit* current = level.watch->Unit();
        // A unit closed by a descendant's call hears nothing more, and its
        // children left with it.
        if (current && level.next < level.children.size()) {
            // Children are held as indices and resolved only when reached, so a child closed
            // meanwhile resolves to null and is skipped.
            IVLUnit* child = unitFactory_ ? unitFactory_->GetUnit(level.children[level.next++]) : nullptr;
            // A unit met again through a loop of Children lists is left out.
            const bool onPath = child && path.count(child) != 0 &&
                                std::any_of(levels.begin(), levels.end(),
                                            [child](const DispatchLevel& l) { return l.watch->Unit() == child; });
            // A disabled child is skipped together with all of its descendants.
            if (child && !onPath && child->IsParentEnabled()) levels.push_back(EnterLevel(child, &path));
            continue;
        }
        // A unit is dispatched only after all its children, so the deepest units get the events
        // first and can consume them before their ancestors.
        if (current) DispatchEvents(*level.watch, mask, bits, x, y);
        // The level is left by the pointer it was entered with, as its watch may now read null.
        path.erase(levels.back().entered);
        levels.pop_back();
    }
}

VLInput::DispatchLevel VLInput::EnterLevel(IVLUnit* unit, std::unordered_set<IVLUnit*>* path)
{
    DispatchLevel level{std::make_unique<VLInputUnitWatch>(unit), unit, {}, 0};
    // The children are read once on entry; children added during the dispatch are not visited.
    if (VLUnitRefArray* array = unit->GetChildren()) {
        for (int i = 0; i < array->Count(); ++i)
            if (IVLUnitRef* ref = array->At(i)) level.children.push_back(ref->GetTargetIndex());
    }
    path->insert(unit);
    return level;
}

void VLInput::DispatchEvents(const VLInputUnitWatch& watch, u32 mask, u32* bits, int x, int y)
{
    IVLUnit* unit = watch.Unit();
    const u32 m = *bits & mask;
    lua_State* L = nullptr;
    bool shared = false;
    if (m != 0 && unitFactory_) unitFactory_->GetScriptState(unit, &L, &shared);
    // A unit with no script state or no due bits gets no calls at all.
    bool active = m != 0 && L != nullptr;

    // After each call the unit is touched again only when it is still open.
    if (active && (m & EVENT_MOUSE_MOVE)) {
        const ScriptOutcome outcome = CallScript(unit, unit->GetClassIndex(), "OnMouseMove", 2, x, y);
        if (outcome.consumed) *bits &= ~static_cast<u32>(EVENT_MOUSE_MOVE);
        active = outcome.active && watch.Unit();
    }
    if (active && (m & kMouseButtons)) {
        IVLSceneManager* scene = HostQuery<IVLSceneManager>();
        const int point[2] = {x, y};
        float distance = 0.0f;
        const bool hit = scene && scene->HitTestUnit(unit, point, false, &distance, nullptr);
        // Button events need the pointer on the unit, unless its accept-all-input flag is set.
        active = hit || (unit->GetFlags() & UNIT_ACCEPT_ALL_INPUT) != 0;
    }
    for (const MouseButtonEvent& event : kButtonEvents) {
        // Once the unit closes or a call reports it inactive, no further button calls are made.
        if (!active) break;
        if ((m & event.bit) == 0) continue;
        const bool logged = event.bit == EVENT_MOUSE_LDOWN && logLeftClicks_;
        const std::string* name = logged ? unit->GetName() : nullptr;
        // The name is copied before the call, as the call may close the unit.
        const std::string clicked = name ? *name : std::string();
        const ScriptOutcome outcome = CallScript(unit, unit->GetClassIndex(), event.function, 2, x, y);
        if (outcome.consumed) *bits &= ~event.bit;
        if (logged) {
            if (IVLLog* log = HostQuery<IVLLog>()) {
                std::string text = "Left click on " + clicked + " (x=" + std::to_string(x) + " y=" + std::to_string(y) + ")";
                if (outcome.consumed) text += " event processed";
                log->Write(text.c_str(), VL_LOG_INFO, 0);
            }
        }
        active = outcome.active && watch.Unit();
    }
}

// ---------------------------------------------------------------- pointer

int VLInput::SetMousePosition(int x, int y)
{
    IVLInputDevice* device = HostQuery<IVLInputDevice>();
    if (!device) return 1;
    int viewport[4];
    double w = 0.0, h = 0.0, sx = 1.0, sy = 1.0;
    // The inverse of UpdateMouse: with mode width 800, viewport x from 100 to 500 and scale 1, a
    // scene x of 400 gives 100 + 400 * 400 / 800 = 300.
    if (!GetMouseFrame(viewport, &w, &h, &sx, &sy)) return 1;
    const double viewWidth = static_cast<double>(viewport[2]) - viewport[0];
    const double viewHeight = static_cast<double>(viewport[3]) - viewport[1];
    const int position[2] = {RoundCoordinate(viewport[0] + viewWidth * x * sx / w),
                             RoundCoordinate(viewport[1] + viewHeight * y * sy / h)};
    return device->SetMousePosition(position);
}

// -1 ranks every unit alike, so mouse targets keep their collection order until the host sets a
// source.
s32 VLInput::NoDrawIndex(IVLUnit*) { return -1; }

} // namespace vlx
