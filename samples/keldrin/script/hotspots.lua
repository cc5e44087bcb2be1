-- The warp room's clickable areas: the lamp switches its light, the screen
-- pauses and plays its movie. Every hover is logged.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('VLLog')
VLLua.LoadLibrary('VLUnitFactory')
VLLua.LoadLibrary('Keldrin')

local screenPlaying = true

function OnMouseOn(name, kind)
    VLLog.Log('Warp area: over ' .. name .. ' (' .. kind .. ')')
end

function OnMouseOff(name, kind)
    VLLog.Log('Warp area: left ' .. name)
end

function OnMouseLDown(name, kind)
    if name == 'lamp' then
        local flicker = VLUnitFactory.GetUnit('Flicker')
        if flicker then flicker.Enabled = not flicker.Enabled end
    elseif name == 'screen' then
        local screen = VLUnitFactory.GetUnit('Screen')
        if screen then
            if screenPlaying then screen.Pause() else screen.Play() end
            screenPlaying = not screenPlaying
        end
    end
    VLLog.Log('Warp area: clicked ' .. name)
    return true
end

function OnMouseLUp(name, kind)
    -- The cursor may rest on another area now: tell every area again.
    Keldrin.UpdateCursorState()
    return true
end
