// Textured 2D quads per second through the graphic device, beside our own
// minimal OpenGL loop drawing the same quads in the same run (the floor), as
// a ratio. Two shapes, 10,000 quads of 32 x 32 texels on an 800 x 600 target:
//   joined       one Draw2D call per quad, one texture: the device joins them;
//                the floor streams all quads and draws them at once.
//   draw per quad one Draw2D call per quad, two textures taking turns, so each
//                quad is a draw of its own; the floor binds the texture and
//                draws each quad from a static index buffer.
// Each frame is timed to glFinish; the draw phase is the time to issue the
// frame's calls. Rounds interleave the device and the floor; the figures are
// medians over the rounds. Also printed: GL draw calls per frame of the
// device's path and heap allocations (main thread) per frame of both, the
// driver's own share being what the floor's loop allocates. Run with
// SDL_VIDEODRIVER=offscreen for a headless figure.
#include <epoxy/gl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "BenchTiming.h"
#include "DrawCallCount.h"
#include "HeapCount.h"
#include "QuadProgram.h"
#include "VLD3D.h"
#include "VLD3D/tests/TextureResourceStub.h"
#include "vlx/IVLTexture.h"

namespace {

using namespace vlx;
constexpr int kQuads = 10000;
constexpr int kFrames = 20;
constexpr int kRounds = 5;
constexpr int kWidth = 800, kHeight = 600, kSize = 32;

int X(int i) { return (i * 37) % (kWidth - kSize); }
int Y(int i) { return (i * 53) % (kHeight - kSize); }

// Seconds per frame, whole and the draw phase alone.
struct Timing {
    double frame = 0, draw = 0;
    double drawsPerFrame = 0, allocationsPerFrame = 0;
};

// kFrames frames drawn by `draw`, each ended by glFinish, with the draw calls
// and the main thread's allocations counted.
template <class Draw>
Timing TimeFrames(Draw draw)
{
    Timing t;
    g_drawCalls = 0;
    g_mainAllocations = 0;
    g_counting = true;
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto start = Clock::now();
        draw();
        t.draw += Seconds(start);
        glFinish();
        t.frame += Seconds(start);
    }
    g_counting = false;
    t.frame /= kFrames;
    t.draw /= kFrames;
    t.drawsPerFrame = double(g_drawCalls) / kFrames;
    t.allocationsPerFrame = double(g_mainAllocations) / kFrames;
    return t;
}

Timing DeviceFrames(VLD3D* device, vlxtest::TextureResourceStub* textures, bool alternate)
{
    VLDraw2DParams params;
    params.destinations.resize(1);
    params.colour = 0xFFFFFFFFu;
    const Timing t = TimeFrames([&] {
        device->BeginScene(0);
        for (int i = 0; i < kQuads; ++i) {
            device->SetTexture(0, &textures[alternate ? i % 2 : 0]);
            params.destinations[0] = VLPoint2D{X(i), Y(i)};
            device->Draw2D(&params);
        }
        device->EndScene();
    });
    device->SetTexture(0, nullptr);
    return t;
}

// The GL state the floor's loop changes, put back afterwards: the device
// binds only what it believes changed, so its context must look untouched.
class SavedGLState {
public:
    SavedGLState()
    {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler_);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
        for (int i = 0; i < 5; ++i) enabled_[i] = glIsEnabled(kCaps[i]);
    }
    ~SavedGLState()
    {
        glBindVertexArray(GLuint(vao_));
        glUseProgram(GLuint(program_));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
        glBindSampler(0, GLuint(sampler_));
        glActiveTexture(GLenum(activeTexture_));
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
        for (int i = 0; i < 5; ++i) {
            if (enabled_[i]) glEnable(kCaps[i]);
            else glDisable(kCaps[i]);
        }
    }

private:
    static constexpr GLenum kCaps[5] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_STENCIL_TEST, GL_SCISSOR_TEST};
    GLint vao_ = 0, program_ = 0, activeTexture_ = 0, texture_ = 0, sampler_ = 0, arrayBuffer_ = 0;
    GLint drawFramebuffer_ = 0, readFramebuffer_ = 0, viewport_[4] = {};
    GLboolean colourMask_[4] = {}, enabled_[5] = {};
};

// The least a GL program does for the same quads: its own target, program,
// two textures, a static quad index buffer and the vertices streamed each frame.
class DirectLoop {
public:
    DirectLoop()
    {
        const SavedGLState saved;
        glActiveTexture(GL_TEXTURE0);
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        glGenTextures(2, textures_);
        for (int t = 0; t < 2; ++t) {
            const std::vector<unsigned char> texels(kSize * kSize * 4, static_cast<unsigned char>(120 + t * 80));
            glBindTexture(GL_TEXTURE_2D, textures_[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        program_ = CompileQuadProgram();
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        for (int i = 0; i < kQuads; ++i) {
            const float x = float(X(i)), y = float(Y(i));
            const float x0 = x / 400 - 1, x1 = (x + kSize) / 400 - 1, y0 = 1 - y / 300, y1 = 1 - (y + kSize) / 300;
            const float q[16] = {x0, y0, 0, 0, x1, y0, 1, 0, x1, y1, 1, 1, x0, y1, 0, 1};
            vertices_.insert(vertices_.end(), q, q + 16);
        }
        std::vector<unsigned short> indices;
        for (int i = 0; i < kQuads; ++i) {
            const unsigned short b = static_cast<unsigned short>(i * 4);
            const unsigned short q[6] = {b, static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 2), b,
                                         static_cast<unsigned short>(b + 2), static_cast<unsigned short>(b + 3)};
            indices.insert(indices.end(), q, q + 6);
        }
        glBindVertexArray(vao_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    }
    ~DirectLoop()
    {
        const SavedGLState saved;
        glDeleteProgram(program_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteTextures(2, textures_);
        glDeleteRenderbuffers(1, &colour_);
        glDeleteFramebuffers(1, &fbo_);
    }

    Timing Frames(bool alternate)
    {
        const SavedGLState saved;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, 0);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
        glBindTexture(GL_TEXTURE_2D, textures_[0]);
        return TimeFrames([&] {
            glClear(GL_COLOR_BUFFER_BIT);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * 4), vertices_.data(), GL_STREAM_DRAW);
            if (alternate) {
                for (int i = 0; i < kQuads; ++i) {
                    glBindTexture(GL_TEXTURE_2D, textures_[i % 2]);
                    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<void*>(std::size_t(i) * 12));
                }
            } else {
                glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
            }
        });
    }

private:
    GLuint fbo_ = 0, colour_ = 0, textures_[2] = {}, program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::vector<float> vertices_;
};

IVLTexture* MakeTexture(VLD3D* device, unsigned char level)
{
    VLTextureDesc desc;
    desc.width = desc.height = kSize;
    IVLTexture* texture = nullptr;
    if (device->CreateTexture(&desc, &texture) != 0) return nullptr;
    void* bits = nullptr;
    int pitch = 0;
    if (texture->Lock(nullptr, &bits, &pitch) == 0) {
        for (int y = 0; y < kSize; ++y) std::fill_n(static_cast<unsigned char*>(bits) + y * pitch, kSize * 4, level);
        texture->Unlock();
    }
    return texture;
}

void Measure(VLD3D* device, vlxtest::TextureResourceStub* resources)
{
    DirectLoop direct;
    const char* const names[2] = {"joined", "draw per quad"};
    for (int shape = 0; shape < 2; ++shape) {
        const bool alternate = shape == 1;
        // Warm-up: programs linked, streams and batches at their size.
        DeviceFrames(device, resources, alternate);
        direct.Frames(alternate);
        HookDrawCalls();
        std::vector<double> deviceFrame, deviceDraw, directFrame, directDraw, draws, allocations, directAllocations;
        for (int round = 0; round < kRounds; ++round) {
            const Timing d = DeviceFrames(device, resources, alternate);
            const Timing g = direct.Frames(alternate);
            deviceFrame.push_back(d.frame);
            deviceDraw.push_back(d.draw);
            directFrame.push_back(g.frame);
            directDraw.push_back(g.draw);
            draws.push_back(d.drawsPerFrame);
            allocations.push_back(d.allocationsPerFrame);
            directAllocations.push_back(g.allocationsPerFrame);
        }
        const double quadsDevice = kQuads / Median(deviceFrame), quadsDirect = kQuads / Median(directFrame);
        std::printf("quad_bench %s, %d quads: device %.0f quads/s, direct GL %.0f quads/s, ratio %.2f; "
                    "draw phase device %.3f ms, direct GL %.3f ms, ratio %.2f; device GL draws/frame %.0f; "
                    "heap allocations/frame device %.2f, direct GL %.2f\n",
                    names[shape], kQuads, quadsDevice, quadsDirect, quadsDevice / quadsDirect,
                    Median(deviceDraw) * 1000, Median(directDraw) * 1000, Median(deviceDraw) / Median(directDraw),
                    Median(draws), Median(allocations), Median(directAllocations));
        std::fflush(stdout);
    }
}

} // namespace

int main()
{
    g_mainThread = pthread_self();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    VLD3D* device = new VLD3D(nullptr);
    device->GetSettings().fullscreen = false;
    if (device->CreateDevice() != 0) {
        std::fprintf(stderr, "quad_bench: no device (OpenGL 3.3 needed)\n");
        delete device;
        return 1;
    }
    IVLTexture* textures[2] = {MakeTexture(device, 120), MakeTexture(device, 200)};
    if (!textures[0] || !textures[1]) {
        std::fprintf(stderr, "quad_bench: no textures\n");
        for (IVLTexture* t : textures)
            if (t) t->Release();
        delete device;
        return 1;
    }
    vlxtest::TextureResourceStub resources[2] = {vlxtest::TextureResourceStub(textures[0]),
                                                 vlxtest::TextureResourceStub(textures[1])};
    Measure(device, resources);
    for (IVLTexture* t : textures) t->Release();
    delete device;
    return 0;
}
