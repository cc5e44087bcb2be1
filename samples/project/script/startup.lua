-- Runs once when the project starts, in a state of its own that is closed
-- right after.
VLLua.LoadLibrary('VLLog')
VLLog.Log('Sample project: startup script ran')
