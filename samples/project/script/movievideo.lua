-- The movie plays from the start of the project.
function OnInit()
    self.Play()
end
