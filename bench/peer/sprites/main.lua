-- The sprite workload of sprite_bench for the peer engine: `love sprites one|two N`.
-- N sprites of a 32x32 image (two images taking turns in mode two), each moved
-- by a fixed step of 1/60 s and bouncing at the window's edges. 30 warm-up
-- frames, then 300 timed frames, each ended by glFinish. Prints the frame
-- time median and p95.
local ffi = require("ffi")
ffi.cdef("void* SDL_GL_GetProcAddress(const char* name);")
local glFinish = ffi.cast("void (*)(void)", ffi.C.SDL_GL_GetProcAddress("glFinish"))

local function square(r, g, b)
    local data = love.image.newImageData(32, 32)
    data:mapPixel(function(x, y)
        if y == 0 or y == 31 then return 0, 0, 0, 1 end
        return r, g, b, 0xC0 / 255
    end)
    return love.graphics.newImage(data)
end

local function percentile(values, p)
    table.sort(values)
    return values[math.max(1, math.floor(p * (#values - 1) + 0.5) + 1)]
end

function love.run()
    local mode, count = arg[2] or "one", tonumber(arg[3] or "1000")
    local images = {square(1, 0x40 / 255, 0x40 / 255), square(0x40 / 255, 0x60 / 255, 1)}
    local sprites, seed = {}, 20261214
    local function random()
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648
    end
    for i = 1, count do
        sprites[i] = {random() * (800 - 32), random() * (600 - 32), random() * 400 - 200, random() * 400 - 200,
                      images[mode == "two" and (i - 1) % 2 + 1 or 1]}
    end
    local floor, draw, getTime = math.floor, love.graphics.draw, love.timer.getTime
    local dt, right, bottom = 1 / 60, 800 - 32, 600 - 32
    local frames = {}
    for frame = 1, 330 do
        local start = getTime()
        love.event.pump()
        for _ in love.event.poll() do end
        for i = 1, count do
            local u = sprites[i]
            local x, y = u[1] + u[3] * dt, u[2] + u[4] * dt
            if x < 0 then x, u[3] = -x, -u[3] elseif x > right then x, u[3] = 2 * right - x, -u[3] end
            if y < 0 then y, u[4] = -y, -u[4] elseif y > bottom then y, u[4] = 2 * bottom - y, -u[4] end
            u[1], u[2] = x, y
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        for i = 1, count do
            local u = sprites[i]
            draw(u[5], floor(u[1] + 0.5), floor(u[2] + 0.5))
        end
        love.graphics.present()
        glFinish()
        if frame > 30 then frames[#frames + 1] = getTime() - start end
    end
    print(string.format("peer sprites mode=%s N=%d: frame median %.3f ms, p95 %.3f ms", mode, count,
                        percentile(frames, 0.5) * 1000, percentile(frames, 0.95) * 1000))
    return function() return 0 end
end
