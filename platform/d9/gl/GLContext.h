#pragma once
// The one OpenGL context of the process and what every GL object of the
// stand-in shares: the program cache, streaming buffers, the video memory
// account. Every object holds a reference, so the context outlives the
// device when the host releases resources late.
#include <epoxy/gl.h>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "GLBindings.h"
#include "GLStreamRing.h"

namespace d9 {

class GLContext {
public:
    // Makes the context current on sdlWindow (or a hidden window of its own
    // when null); null when no GL 3.3 core context can be made.
    static GLContext* Acquire(void* sdlWindow);
    void AddRef() { ++refs_; }
    void Release();

    void* Window() const { return window_; }
    bool OwnsWindow() const { return ownsWindow_; }
    bool HasClipControl() const { return clipControl_; }
    // Turns clip space upside down (upperLeft) or back, for whichever device
    // draws next: the devices share this context and its clip space.
    void SetClipUpperLeft(bool upperLeft);
    // False when DXT textures are decoded on the processor and kept as RGBA8.
    bool HasS3tc() const { return s3tc_; }
    bool OnGLThread() const { return std::this_thread::get_id() == thread_; }
    const std::string& Renderer() const { return renderer_; }
    GLint MaxSamples() const { return maxSamples_; }
    GLint MaxTextureSize() const { return maxTextureSize_; }
    // True when the window's own framebuffer can hold the device's back buffer
    // and its depth-stencil surface: 8 bits of alpha, 24 of depth, 8 of stencil.
    bool WindowFitsBackBuffer() const { return windowFits_; }
    // The size of the window's framebuffer as the window system made it: an
    // EGL surface may keep the size it had when the window was resized.
    void DrawableSize(int* width, int* height) const;

    // Video memory account in bytes.
    std::uint64_t Budget() const { return budget_; }
    std::uint64_t Used() const { return used_; }
    bool Reserve(std::uint64_t bytes);
    void Free(std::uint64_t bytes) { used_ = bytes > used_ ? 0 : used_ - bytes; }

    // A linked program for a vertex and a fragment shader object; 0 on failure.
    struct Program {
        GLuint name = 0;
        std::vector<GLint> locations; // indexed like the caller's name table, resolved at link
    };
    // names lists the uniforms whose locations the program keeps, in order.
    Program* GetProgram(GLuint vertexShader, GLuint fragmentShader, const char* const* names, int count);
    void ForgetShader(GLuint shader);
    // Compiles one stage; 0 and the log in *log on failure.
    static GLuint Compile(GLenum stage, const std::string& source, std::string* log);

    // Changes whenever a program is deleted, as its name may come back for another.
    unsigned ProgramEpoch() const { return programEpoch_; }

    GLBindings& Bindings() { return bindings_; }
    GLStreamRing& VertexStream() { return vertexStream_; }
    GLStreamRing& IndexStream() { return indexStream_; }
    // A static element buffer of the quad list pattern (b, b+1, b+2, b, b+2,
    // b+3 with b = 4 x quad) for as many quads as 16-bit indices reach, and its
    // processor copy to recognise that pattern in a draw's own indices.
    GLuint QuadIndexBuffer() const { return quadIbo_; }
    const std::vector<std::uint16_t>& QuadIndices() const { return quadIndices_; }
    GLuint VertexArray() const { return vao_; }

private:
    GLContext() = default;
    bool Create(void* sdlWindow);
    void Destroy();

    unsigned refs_ = 0;
    void* window_ = nullptr;
    void* context_ = nullptr;
    bool ownsWindow_ = false;
    bool clipControl_ = false;
    bool clipUpperLeft_ = false;
    bool s3tc_ = false;
    bool windowFits_ = false;
    std::thread::id thread_;
    std::string renderer_;
    GLint maxSamples_ = 0;
    GLint maxTextureSize_ = 0;
    std::uint64_t budget_ = 0;
    std::uint64_t used_ = 0;
    std::map<std::pair<GLuint, GLuint>, Program> programs_;
    unsigned programEpoch_ = 0;
    GLBindings bindings_;
    GLStreamRing vertexStream_;
    GLStreamRing indexStream_;
    GLuint quadIbo_ = 0;
    std::vector<std::uint16_t> quadIndices_;
    GLuint vao_ = 0;
};

} // namespace d9
