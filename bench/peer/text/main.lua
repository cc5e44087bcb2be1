-- The text workload of sprite_bench for the peer engine: `love text N`.
-- N texts of 40 characters of a bitmap font whose every printable character
-- is a 9-column block, in rows of ten, laid out and drawn every frame. 30
-- warm-up frames, then 300 timed frames, each ended by glFinish. Prints the
-- frame time median and p95.
local ffi = require("ffi")
ffi.cdef("void* SDL_GL_GetProcAddress(const char* name);")
local glFinish = ffi.cast("void (*)(void)", ffi.C.SDL_GL_GetProcAddress("glFinish"))

local function percentile(values, p)
    table.sort(values)
    return values[math.max(1, math.floor(p * (#values - 1) + 0.5) + 1)]
end

-- Glyphs 32-126 side by side, each 16 pixels wide and tall, split by a
-- one-pixel column of the separator colour.
local function blockFont()
    local glyphs = {}
    for c = 32, 126 do glyphs[#glyphs + 1] = string.char(c) end
    local data = love.image.newImageData(1 + #glyphs * 17, 16)
    data:mapPixel(function(x, y)
        if x % 17 == 0 then return 1, 0, 1, 1 end
        local c, col = 32 + math.floor(x / 17), x % 17 - 1
        if c > 32 and y >= 2 and y < 14 and col >= 3 and col < 12 then return 1, 1, 1, 1 end
        return 1, 1, 1, 0
    end)
    return love.graphics.newImageFont(data, table.concat(glyphs))
end

function love.run()
    local count = tonumber(arg[2] or "1000")
    love.graphics.setFont(blockFont())
    local lines = {}
    for i = 0, count - 1 do
        local line = {}
        for k = 0, 39 do line[#line + 1] = k % 8 == 7 and " " or string.char(65 + (i + k) % 26) end
        lines[i + 1] = table.concat(line)
    end
    local draw, getTime = love.graphics.print, love.timer.getTime
    local frames = {}
    for frame = 1, 330 do
        local start = getTime()
        love.event.pump()
        for _ in love.event.poll() do end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        for i = 0, count - 1 do draw(lines[i + 1], (i % 10) * 80, math.floor(i / 10) * 6) end
        love.graphics.present()
        glFinish()
        if frame > 30 then frames[#frames + 1] = getTime() - start end
    end
    io.write(string.format("peer text N=%d: frame median %.3f ms, p95 %.3f ms\n", count,
                           percentile(frames, 0.5) * 1000, percentile(frames, 0.95) * 1000))
    return function() return 0 end
end
