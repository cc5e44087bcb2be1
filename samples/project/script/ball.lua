-- A ball that crosses the window and bounces at its edges. Each ball keeps
-- its own speed, drawn from its name so that every run looks the same.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('math')
VLLua.LoadLibrary('string')

local vx, vy = 0, 0

function OnInit()
    local seed = string.byte(self.Name, -1) or 1
    vx = 90 + (seed % 5) * 35
    vy = 60 + (seed % 3) * 45
end

function OnUpdate(dt)
    local x = self.Position_X + vx * dt
    local y = self.Position_Y + vy * dt
    if x < 0 then x, vx = 0, -vx end
    if y < 0 then y, vy = 0, -vy end
    local w, h = self.Dimension_Width * self.Scale_X, self.Dimension_Height * self.Scale_Y
    if x > 800 - w then x, vx = 800 - w, -vx end
    if y > 600 - h then y, vy = 600 - h, -vy end
    self.Position_X = math.floor(x + 0.5)
    self.Position_Y = math.floor(y + 0.5)
end
