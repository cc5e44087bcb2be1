#pragma once
// What every editor helper reads of the editor's state: the tool the editor
// host chose (the core's user value), the outline colour of the scene manager
// and the camera a pick looks through.
#include "vlx/VLTypes.h"

namespace vlx {

class IVLUnit;
class IVLUnitCamera;

enum VLEditorTool : int { EDITOR_TOOL_NONE = 0, EDITOR_TOOL_MOVE = 1, EDITOR_TOOL_ROTATE = 2 };

bool EditorMode();
int EditorToolMode();
// The colour outlines and 2D handles are drawn in.
u32 EditorColour();
// The given camera unit's camera face, else the scene manager's active camera; null without either.
IVLUnitCamera* EditorCamera(IVLUnit* camera);

} // namespace vlx
