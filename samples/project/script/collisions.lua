-- The two red balls share a collision group: each meeting is logged.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('VLLog')

local meetings = 0

function OnCollision(a, b)
    meetings = meetings + 1
    VLLog.Log('Collision ' .. meetings .. ': ' .. a.Name .. ' and ' .. b.Name)
end
