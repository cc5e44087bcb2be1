-- Every second the ghost star shows or hides.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('VLUnitFactory')

local shown = true

function OnTimeOut()
    shown = not shown
    local ghost = VLUnitFactory.GetUnit('Ghost')
    if ghost then ghost.Color = shown and 0x80FFFFFF or 0x20FFFFFF end
end
