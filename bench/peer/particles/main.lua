-- The particle workload of sprite_bench for the peer engine: `love particles N`.
-- N live particles from 20 particle systems in a row across the middle of the
-- window, 24 pixels apart, each emitting N/20 a second for a life of one
-- second from its point: a 16x16 white dot with soft edges (no mipmaps, the
-- peer's default for an image) drawn 12 pixels wide, falling at 48 px/s^2 and
-- fading out over its last third of a second, alpha-blended. Its start speed
-- runs from 0 to 36.7 px/s in any direction, the mean speed of the engine's
-- up to 24 px/s on each axis. Fixed step of 16 ms. 63 frames (one lifetime)
-- fill the steady state, then 30 warm-up frames and 300 timed frames, each
-- ended by glFinish. Prints the frame time median and p95 and the live
-- particles.
local ffi = require("ffi")
ffi.cdef("void* SDL_GL_GetProcAddress(const char* name);")
local glFinish = ffi.cast("void (*)(void)", ffi.C.SDL_GL_GetProcAddress("glFinish"))

local emitters, dotSize, drawnSize, dt = 20, 16, 12, 0.016

-- White, its alpha falling from full to none over the two pixels at the edge of its disc.
local function dot()
    local data, centre = love.image.newImageData(dotSize, dotSize), dotSize / 2
    data:mapPixel(function(x, y)
        local edge = (centre - math.sqrt((x + 0.5 - centre) ^ 2 + (y + 0.5 - centre) ^ 2)) / 2
        return 1, 1, 1, math.floor(math.min(math.max(edge, 0), 1) * 255 + 0.5) / 255
    end)
    return love.graphics.newImage(data)
end

local function percentile(values, p)
    table.sort(values)
    return values[math.max(1, math.floor(p * (#values - 1) + 0.5) + 1)]
end

function love.run()
    local count = tonumber(arg[2] or "10000")
    local image, systems = dot(), {}
    for i = 0, emitters - 1 do
        local ps = love.graphics.newParticleSystem(image, math.ceil(count / emitters * 1.05))
        ps:setPosition(160 + 24 * i, 300)
        ps:setEmissionRate(count / emitters)
        ps:setParticleLifetime(1, 1)
        ps:setSpread(2 * math.pi)
        ps:setSpeed(0, 36.7)
        ps:setLinearAcceleration(0, 48, 0, 48)
        ps:setSizes(drawnSize / dotSize)
        ps:setColors(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0)
        ps:start()
        systems[#systems + 1] = ps
    end
    local draw, getTime = love.graphics.draw, love.timer.getTime
    local frames = {}
    for frame = 1, 393 do
        local start = getTime()
        love.event.pump()
        for _ in love.event.poll() do end
        for i = 1, emitters do systems[i]:update(dt) end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        for i = 1, emitters do draw(systems[i]) end
        love.graphics.present()
        glFinish()
        if frame > 93 then frames[#frames + 1] = getTime() - start end
    end
    local live = 0
    for i = 1, emitters do live = live + systems[i]:getCount() end
    io.write(string.format("peer particles N=%d: frame median %.3f ms, p95 %.3f ms; live particles %d\n", count,
                           percentile(frames, 0.5) * 1000, percentile(frames, 0.95) * 1000, live))
    return function() return 0 end
end
