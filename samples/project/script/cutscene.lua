-- The script of the Timeline Intro: its script event tells the log where
-- the comet of the cutscene landed.
VLLua.LoadLibrary('VLLog')

function Announce(steps)
    VLLog.Log('Cutscene: the comet landed after ' .. steps .. ' moves')
end
