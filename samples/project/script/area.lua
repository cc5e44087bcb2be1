-- A triangular area in the top left corner: a click inside it is logged.
VLLua.LoadLibrary('base')
VLLua.LoadLibrary('VLInput')
VLLua.LoadLibrary('VLLog')

function OnInit()
    VLInput.RegisterListener(EVENT_MOUSE_LDOWN)
end

function OnMouseLDown(x, y)
    VLLog.Log('Area: clicked at ' .. x .. ', ' .. y)
end
