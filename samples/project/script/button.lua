-- A sprite that answers a left click and the space bar: each shows its next
-- frame, plays the click sound and counts the presses in a text.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('VLInput')
VLLua.LoadLibrary('VLLog')
VLLua.LoadLibrary('VLUnitFactory')

local presses = 0

local function Press(how)
    presses = presses + 1
    self.SetFrame(presses % 2)
    local click = VLUnitFactory.GetUnit('Click')
    if click then click.Play() end
    local line = VLUnitFactory.GetUnit('ClickCount')
    if line then line.Text = 'Pressed ' .. presses .. ' times' end
    VLLog.Log('Button: ' .. how .. ' ' .. presses)
end

function OnInit()
    VLInput.RegisterListener(EVENT_MOUSE_LDOWN + EVENT_KEY_DOWN)
end

function OnMouseLDown(x, y)
    Press('clicked')
end

function OnKeyDown(key)
    if key == 32 then Press('space bar') end
end
