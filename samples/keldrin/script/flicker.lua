-- The lamp flickers: frame 0 (dim), 1 (nothing shown) and 2 (bright) in turn.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('VLUnitFactory')

local frames = {0, 2, 0, 2, 1, 2}
local step = 0

function OnTimeOut()
    step = step % #frames + 1
    local lamp = VLUnitFactory.GetUnit('Lamp')
    if lamp then lamp.Frame = frames[step] end
end
