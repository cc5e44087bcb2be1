// Graphic device figures: textured 2D quads per second through the device
// module against the same quads drawn by a minimal OpenGL program in the same
// run (the floor), the frame time of a 1,000-draw 3D scene with state
// changes, and the render-state cache hit rate. Run with
// SDL_VIDEODRIVER=offscreen for a headless figure.
#include <epoxy/gl.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>
#include "BenchTiming.h"
#include "QuadProgram.h"
#include "VLD3D.h"
#include "VLD3D/tests/TextureResourceStub.h"
#include "vlx/IVLTexture.h"

namespace {

using namespace vlx;
// Each measurement covers kFrames frames, and the quad measurements draw kQuads quads per frame.
constexpr int kQuads = 1000;
constexpr int kFrames = 60;

double ModuleQuadsPerSecond(VLD3D* device, vlxtest::TextureResourceStub* texture)
{
    VLDraw2DParams params;
    for (int i = 0; i < kQuads; ++i) {
        // Positions step by 37 and 53 modulo 768 and 568, so each 32 x 32 quad lies inside 800 x
        // 600 (the largest x, 767, ends at 799); for i = 30 the quad sits at (342, 454).
        params.destinations.push_back(VLPoint2D{(i * 37) % 768, (i * 53) % 568});
        params.sources.push_back(VLRect2D{0, 0, 32, 32});
    }
    params.colour = 0xFFFFFFFFu;
    device->SetTexture(0, texture);
    const auto start = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        device->BeginScene(0);
        device->Draw2D(&params);
        device->EndScene();
        // glFinish at the end of each frame makes the timing include the GPU's work, not just the
        // queued commands.
        glFinish();
    }
    // For example, 60000 quads in 0.5 s give 120000 quads per second.
    return double(kQuads) * kFrames / Seconds(start);
}

// The same quads, 32 x 32 texels from a 64 x 64 texture onto an 800 x 600 target,
// streamed each frame, drawn by the least a GL program must do.
double DirectQuadsPerSecond()
{
    GLuint fbo, colour, texture, vao, vbo, ibo;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // Drawing goes into an offscreen 800 x 600 renderbuffer, so nothing is presented to a window.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 800, 600);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    std::vector<unsigned char> texels(64 * 64 * 4, 200);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // With a single level and linear minification, the texture is complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Sampler unit 0 is unbound, so the texture's own filter parameters apply.
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE0);
    const GLuint program = CompileQuadProgram();
    glUseProgram(program);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Each vertex is four floats, 16 bytes in all: position at offset 0 and texture coordinates at
    // offset 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glViewport(0, 0, 800, 600);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    std::vector<float> vertices;
    std::vector<unsigned short> indices;
    for (int i = 0; i < kQuads; ++i) {
        const float x = float((i * 37) % 768), y = float((i * 53) % 568);
        // Pixels map to clip space through x / 400 - 1 and 1 - y / 300, with y flipped; x = 342
        // gives x0 = -0.145 and x1 = -0.065. Texture coordinates 0 to 0.5 take the same 32 of 64
        // texels as the module's source rectangle.
        const float x0 = x / 400 - 1, x1 = (x + 32) / 400 - 1, y0 = 1 - y / 300, y1 = 1 - (y + 32) / 300;
        const float q[16] = {x0, y0, 0, 0, x1, y0, 0.5f, 0, x1, y1, 0.5f, 0.5f, x0, y1, 0, 0.5f};
        vertices.insert(vertices.end(), q, q + 16);
    }
    // Each quad is two triangles sharing the diagonal from b to b + 2; 1000 quads reach index
    // 3999, well under the 16-bit limit.
    for (int i = 0; i < kQuads && i * 4 + 3 < 65536; ++i) {
        const unsigned short b = static_cast<unsigned short>(i * 4);
        const unsigned short q[6] = {b, static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 2), b,
                                     static_cast<unsigned short>(b + 2), static_cast<unsigned short>(b + 3)};
        indices.insert(indices.end(), q, q + 6);
    }
    const auto start = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Both buffers are uploaded again every frame, so the geometry is streamed as in the
        // module run.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }
    const double rate = double(kQuads) * kFrames / Seconds(start);
    glDeleteProgram(program);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(1, &texture);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &fbo);
    return rate;
}

// The scene's vertex layout; its size is passed to DrawIndexedUser as the stride.
struct SceneVertex {
    float x, y, z, nx, ny, nz;
    u32 colour;
    float u, v;
};

// 1,000 small lit quads a frame, each with its own world matrix and, every
// few draws, another blend, cull, depth-bias or fog state.
double SceneFrameMilliseconds(VLD3D* device)
{
    const SceneVertex quad[4] = {{-1, -1, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 1}, {1, -1, 0, 0, 0, -1, 0xFFFFFFFFu, 1, 1},
                                 {1, 1, 0, 0, 0, -1, 0xFFFFFFFFu, 1, 0},   {-1, 1, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 0}};
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    // The view shifts the scene 50 units along z in its last row. The projection maps depth 1 to 0
    // and depth 200 to 1, scales x by 0.75 of y to fit 800 x 600, and has a vertical field of view
    // of 1 radian, since f = 1 / tan(0.5).
    const VLFloat16 view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 50, 1};
    const float f = 1.0f / std::tan(0.5f), zn = 1, zf = 200;
    const VLFloat16 projection = {f * 0.75f, 0, 0, 0, 0, f, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
    device->SetTransform(0, &view);
    device->SetTransform(1, &projection);
    // Fog from 20 to 120 covers the quads, which lie at z 50 to 56 after the view.
    device->SetFog(0xFF808080u, 20, 120);
    double total = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto start = Clock::now();
        device->BeginScene(0);
        for (int i = 0; i < 1000; ++i) {
            VLRenderStates states;
            // Blending flips every 8 draws, culling cycles through three modes every 16, bias
            // flips every 32 and fog every 64. Runs of draws therefore repeat the same states,
            // which the state cache can skip resending.
            states.alphaBlend = (i / 8) % 2;
            states.cullMode = (i / 16) % 3;
            states.depthBias = (i / 32) % 2 ? 0.001f : 0.0f;
            states.fog = (i / 64) % 2;
            states.textureCount = 0;
            device->SetRenderStates(&states);
            // The quads are half size on a 40-column grid; i = 45 lands at x -15, y -11, z 3.
            const VLFloat16 world = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0,
                                     float(i % 40) - 20, float(i / 40) - 12, float(i % 7), 1};
            device->SetTransform(2, &world);
            device->DrawIndexedUser(indices, 6, quad, 4, sizeof(SceneVertex));
        }
        device->EndScene();
        glFinish();
        // Only the scene and its glFinish are timed each frame, and the average is returned in
        // milliseconds.
        total += Seconds(start);
    }
    return total * 1000.0 / kFrames;
}

} // namespace

int main()
{
    VLD3D* device = new VLD3D(nullptr);
    device->GetSettings().fullscreen = false;
    // Without a device, the program reports it and exits with 1.
    if (device->CreateDevice() != 0) {
        std::fprintf(stderr, "d3d_bench: no device (OpenGL 3.3 needed)\n");
        delete device;
        return 1;
    }
    VLTextureDesc desc;
    desc.width = desc.height = 64;
    IVLTexture* texture = nullptr;
    device->CreateTexture(&desc, &texture);
    void* bits = nullptr;
    int pitch = 0;
    if (texture && texture->Lock(nullptr, &bits, &pitch) == 0) {
        // Rows are filled using the returned pitch, which can be wider than 64 * 4 bytes.
        for (int y = 0; y < 64; ++y) std::fill_n(static_cast<unsigned char*>(bits) + y * pitch, 64 * 4, 200);
        texture->Unlock();
    }
    vlxtest::TextureResourceStub resource(texture);
    // The first run's figure is discarded.
    ModuleQuadsPerSecond(device, &resource); // warm-up: programs linked, buffers sized
    const double module = ModuleQuadsPerSecond(device, &resource);
    // The texture is unbound before the untextured scene.
    device->SetTexture(0, nullptr);

    // The counters are read before and after the scene, so the printed figures count only the
    // scene.
    const u64 hits = device->StateCacheHits(), sends = device->StateCacheSends();
    const double frameMs = SceneFrameMilliseconds(device);
    const u64 sceneHits = device->StateCacheHits() - hits, sceneSends = device->StateCacheSends() - sends;

    // The direct GL run comes after the module measurements and deletes every object it creates.
    const double direct = DirectQuadsPerSecond();
    std::printf("2D textured quads/s: module %.0f, direct GL %.0f, ratio %.2f\n", module, direct, module / direct);
    std::printf("3D scene, 1000 draws with state changes: %.2f ms a frame\n", frameMs);
    // The hit rate is hits over hits plus sends; 900 hits and 100 sends print 90.0%.
    std::printf("render-state cache: %llu hits, %llu sent, hit rate %.1f%%\n",
                static_cast<unsigned long long>(sceneHits), static_cast<unsigned long long>(sceneSends),
                100.0 * double(sceneHits) / double(sceneHits + sceneSends));
    if (texture) texture->Release();
    delete device;
    return 0;
}
