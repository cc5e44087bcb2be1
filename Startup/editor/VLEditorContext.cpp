/*
 * Reads editor state through the host core and the scene manager singleton. Each helper falls back
 * to false, no tool, zero or null when its source is absent.
 */
#include "VLEditorContext.h"
#include "core/HostCore.h"
#include "scene/VLSceneCamera.h"
#include "scene/VLSceneManager.h"
#include "vlx/IVLUnitCamera.h"

namespace vlx {

bool EditorMode()
{
    IVLCore* core = HostCore();
    return core && core->IsEditorMode();
}

int EditorToolMode()
{
    IVLCore* core = HostCore();
    return core ? core->GetUserValue() : EDITOR_TOOL_NONE;
}

u32 EditorColour()
{
    VLSceneManager* scene = VLSceneManager::Instance();
    const u32* state = scene ? scene->GetEditorState() : nullptr;
    return state ? *state : 0;
}

IVLUnitCamera* EditorCamera(IVLUnit* camera)
{
    // A given camera unit wins even when it has no camera face. The active camera is used only
    // when no unit is given.
    if (camera) return QueryInterfaceT<IVLUnitCamera>(camera);
    VLSceneManager* scene = VLSceneManager::Instance();
    VLSceneCamera* active = scene ? scene->FindActiveCamera() : nullptr;
    return active ? active->CameraFace() : nullptr;
}

} // namespace vlx
