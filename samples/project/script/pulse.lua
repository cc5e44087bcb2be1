-- The script of the unit Pulse: every frame it moves the bar that the
-- sample's drawing module shows, back and forth across the window.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('math')
VLLua.LoadLibrary('VLLog')

local time = 0

function OnInit()
    VLLog.Log('Pulse: script started for unit ' .. self.Name)
end

function OnUpdate(dt)
    time = time + dt
    if not DemoDraw then
        VLLua.LoadLibrary('DemoDraw')
        if DemoDraw then VLLog.Log('Pulse: moving the bar of DemoDraw every frame') end
    end
    if DemoDraw then DemoDraw.SetBar((math.sin(time * 2) + 1) / 2) end
end
