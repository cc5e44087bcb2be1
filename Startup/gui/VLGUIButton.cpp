/*
 * Registers the button as a subclass of "Sprite" and drives its frames from mouse input, listening
 * between Init and Close. Each event is hit-tested against the active camera. A miss sets the
 * button idle and unpressed. A left press over it shows the pressed frame, and a later release
 * shows idle again; both call the script and clear their bit from *bits. A button that is hovered
 * and not pressed ends on the hovered frame.
 */
#include "VLGUIButton.h"
#include "core/HostCore.h"
#include "units/VLScriptEvents.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLInput.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

VLUnit* VLGUIButton::Create() { return new VLGUIButton(); }

int VLGUIButton::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "GUIButton";
    infos.description = "Button with idle, pressed and hovered frames";
    infos.uid = kClassUid;
    infos.createUnit = &VLGUIButton::Create;
    infos.parentIndex = factory->FindClassByName("Sprite");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    return classIndex;
}

int VLGUIButton::Init()
{
    const int result = VLUnitSprite::Init();
    pressed_ = false;
    if (IVLInput* input = HostQuery<IVLInput>()) input->AddListener(kEventMask, this);
    SetFrame(FRAME_IDLE);
    return result;
}

int VLGUIButton::Close()
{
    if (IVLInput* input = HostQuery<IVLInput>()) input->RemoveListener(this);
    return VLUnitSprite::Close();
}

// False when the script closed the unit.
bool VLGUIButton::CallScript(const char* name)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLScriptEvents* events = factory ? factory->ScriptEvents() : nullptr;
    if (!events || !events->HasScriptState(this)) return true;
    const s32 index = GetIndex();
    const u64 generation = Generation();
    events->CallUnitFunction(this, name, 0, nullptr, nullptr);
    // The script may close the unit or have its slot reused, so the unit must still sit at its
    // index with the same generation and be open.
    return factory->GetUnitObject(index) == this && Generation() == generation && !IsClosed();
}

int VLGUIButton::OnInput(unsigned* bits, int x, int y)
{
    if ((*bits & 0x3FF) == 0) return 0;
    IVLSceneManager* scene = HostQuery<IVLSceneManager>();
    const int point[2] = {x, y};
    // Some units give no hit without a distance to fill.
    float distance = 0;
    IVLUnit* camera = nullptr;
    if (scene) camera = QueryInterfaceT<IVLUnit>(scene->GetActiveCamera());
    const bool hit = scene && scene->HitTestUnit(this, point, false, &distance, camera);
    if (!hit) {
        SetFrame(FRAME_IDLE);
        pressed_ = false;
        return 0;
    }
    if ((*bits & EVENT_MOUSE_LDOWN) && !pressed_) {
        pressed_ = true;
        SetFrame(FRAME_PRESSED);
        *bits &= ~static_cast<unsigned>(EVENT_MOUSE_LDOWN);
        // Returns at once when the script closed the button, so its state is touched no further.
        if (!CallScript("OnMouseLDown")) return 0;
    }
    if ((*bits & EVENT_MOUSE_LUP) && pressed_) {
        pressed_ = false;
        SetFrame(FRAME_IDLE);
        *bits &= ~static_cast<unsigned>(EVENT_MOUSE_LUP);
        if (!CallScript("OnMouseLUp")) return 0;
    }
    if (!pressed_) SetFrame(FRAME_HOVERED);
    return 0;
}

} // namespace vlx
