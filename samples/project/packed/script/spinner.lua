-- Turns the star and steps through its frames.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('math')

local time = 0

function OnUpdate(dt)
    time = time + dt
    self.Rotation = math.fmod(time * 1.5, 6.2831855) - 3.1415927
    self.SetFrame(math.floor(time * 2) % 3)
end
