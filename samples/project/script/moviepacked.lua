-- The packed sprite shows the movie's four bar colours in turn, one each tick.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('VLUnitFactory')

local frame = 0

function OnTimeOut()
    frame = (frame + 1) % 4
    local packed = VLUnitFactory.GetUnit('MoviePacked')
    if packed then packed.SetFrame(frame) end
end
