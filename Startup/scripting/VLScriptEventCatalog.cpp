/*
 * Holds one fixed table describing every script event: its name, whose script receives it, the
 * arguments passed in order, and when it is raised. The receiver and argument texts that several
 * events share are kept as named constants so the entries that reuse them read the same. Events is
 * the only way out: it hands back the array's start and writes the number of entries, which it
 * takes from the array's own size.
 */
#include "VLScriptEventCatalog.h"

namespace vlx {

namespace {

// Receiver of the lifecycle and load-error events, which reach the script of whichever unit they
// concern.
const char* const kAnyUnit = "any unit";
// Receiver of the media start and end events: the unit's UnitNotify target gets the call, and the
// unit itself only when no target is named.
const char* const kNotified = "the unit's UnitNotify target, or the unit itself when it names none";
// Receiver of the right-button, double-click and move events; the left-button events use
// kLeftListener instead, which adds GUI buttons and warp areas.
const char* const kListener = "a unit whose script listens to input (VLInput) or a pickable unit under the mouse";
// A GUI button and a warp area hear the left button only.
const char* const kLeftListener =
    "a unit whose script listens to input (VLInput), a pickable unit under the mouse, a GUI button (no arguments), "
    "or a warp area (the shape's name and kind)";
// Arguments of every mouse event, written as the header asks: each argument's script type in
// brackets, here "number" for both coordinates.
const char* const kMousePoint = "x (number), y (number): the mouse position in the scene viewport";

// Unsized array: its length comes from the initializer, so an entry added here is counted by
// Events without any other change. An empty arguments text means the event passes nothing.
const VLScriptEventInfo kEvents[] = {
    {"OnInit", kAnyUnit, "", "the unit becomes active and its script state has been built"},
    {"OnEnable", kAnyUnit, "", "the unit becomes active, after \"OnInit\""},
    {"OnUpdate", kAnyUnit, "dt (number: seconds), the smoothed frame time (number: seconds)",
     "every frame while the unit is active and its Update flag is set"},
    {"OnDisable", kAnyUnit, "", "the unit stops being active, before \"OnClose\""},
    {"OnClose", kAnyUnit, "", "the unit stops being active; its script state is closed afterwards"},
    {"OnError", kAnyUnit, "code (number: 0, a file that cannot be loaded)",
     "a unit fails to load one of its files"},
    {"OnClassInit", "the shared script state of a class whose scripts share one state", "",
     "once before the first frame after a project loads"},
    {"OnClassClose", "the shared script state of a class whose scripts share one state", "",
     "when the project is unloaded"},
    {"OnMouseLDown", kLeftListener, kMousePoint, "the left button goes down; return true to consume the click"},
    {"OnMouseRDown", kListener, kMousePoint, "the right button goes down; return true to consume it"},
    {"OnMouseLUp", kLeftListener, kMousePoint, "the left button goes up; return true to consume it"},
    {"OnMouseRUp", kListener, kMousePoint, "the right button goes up; return true to consume it"},
    {"OnMouseLDblDown", kListener, kMousePoint,
     "a second left button-down within 300 ms; return true to consume it"},
    {"OnMouseRDblDown", kListener, kMousePoint,
     "a second right button-down within 300 ms; return true to consume it"},
    {"OnMouseMove", kListener, kMousePoint, "the mouse moves; return true to consume the move"},
    {"OnKeyDown", "a unit whose script listens to input (VLInput)", "code (number: the key's virtual-key code)",
     "a key goes down, and again at the system's key auto-repeat rate while it is held"},
    {"OnKeyUp", "a unit whose script listens to input (VLInput)", "code (number: the key's virtual-key code)",
     "a key goes up"},
    {"OnButtonDown", "a unit whose script listens to input (VLInput)",
     "joystick (number: its index), button (number: 0-15)",
     "a joystick button goes down (no joystick is read on this platform)"},
    {"OnButtonUp", "a unit whose script listens to input (VLInput)",
     "joystick (number: its index), button (number: 0-15)",
     "a joystick button goes up (no joystick is read on this platform)"},
    {"OnTimeOut", "the Timer's UnitNotify target, or the Timer itself", "", "the timer's time has run out"},
    {"OnFaderStart", "the Fader itself", "", "the fader becomes active and starts"},
    {"OnFaderEnd", "the Fader's UnitNotify target, or the Fader itself", "", "the fade has finished"},
    {"OnCollision", "the CollisionGroup, in the script state of the pair's first unit", "the pair's second unit (unit)",
     "every colliding pair, each frame"},
    {"OnEndSound", kNotified, "", "a Sound unit's sound has finished playing"},
    {"OnEndAnimation", "the animation slot's receiver unit, or the Mesh itself",
     "animation (number: its 0-based index), reason (number: 0 its last pass has played, 1 a later request "
     "replaced it, SetAnimation(\"\") included, 2 a module stopped its channel)",
     "an animation of a Mesh unit ends"},
    {"OnAnimationEvent", "the animation event's receiver unit",
     "animation (text: its name), event (text: its name), the mesh (unit)",
     "a Mesh animation passes one of its events"},
    {"OnVideoStart", kNotified, "", "a Video unit's movie starts playing"},
    {"OnVideoEnd", kNotified, "", "a Video unit's movie stops playing"},
    {"OnBinkStart", kNotified, "the receiving unit (unit)", "a Bink unit's movie goes from stopped to playing"},
    {"OnBinkEnd", kNotified, "the receiving unit (unit)", "a Bink unit's movie goes from playing to stopped"},
    {"OnVideoSpriteStart", kNotified, "", "a video sprite starts playing"},
    {"OnVideoSpriteEnd", kNotified, "", "a video sprite reaches its end"},
    {"OnMouseOn", "the game's warp area", "shape name (text), shape kind (text)",
     "the mouse enters one of the area's shapes"},
    {"OnMouseOff", "the game's warp area", "shape name (text), shape kind (text)",
     "the mouse leaves one of the area's shapes"},
};

} // namespace

// Writes the entry count through count, which must not be null because it is written
// unconditionally, and returns the first entry. The array has static storage, so the pointer stays
// valid for the whole run and is never freed by the caller.
const VLScriptEventInfo* VLScriptEventCatalog::Events(std::size_t* count)
{
    *count = sizeof kEvents / sizeof kEvents[0];
    return kEvents;
}

} // namespace vlx
