-- The start-up workload for the peer engine: one 32x32 sprite, and the process
-- leaves as soon as its first frame is presented; timed from outside.
function love.run()
    local data = love.image.newImageData(32, 32)
    data:mapPixel(function(_, y)
        if y == 0 or y == 31 then return 0, 0, 0, 1 end
        return 1, 0x40 / 255, 0x40 / 255, 0xC0 / 255
    end)
    local image = love.graphics.newImage(data)
    love.event.pump()
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    love.graphics.draw(image, 384, 284)
    love.graphics.present()
    os.exit(0)
end
