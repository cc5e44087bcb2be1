/*
 * Creates and shares the process's single GL 3.3 core context through SDL and counts the
 * references held on it. Create sets up the context, reads its capabilities and the video memory
 * budget, then makes the one vertex array, the streaming rings and the static quad index buffer.
 * Destroy tears these down in reverse, with the context made current first. Other code reserves
 * and frees memory against the budget. It compiles shaders and gets linked programs from a cache
 * keyed by the pair of shader names, and ForgetShader removes every program built from a shader
 * that is going away.
 */
#include "GLContext.h"
#include <SDL.h>
#include <epoxy/egl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace d9 {

namespace {

// The single context; Acquire hands out this one with another reference instead of making a
// second.
GLContext* g_context = nullptr;

// 4095 MB is 4,293,918,720 bytes, just below 2^32, so the budget and free memory fit 32-bit
// counts.
constexpr std::uint64_t kMaxBudget = 4095ull << 20;
constexpr std::uint64_t kDefaultBudget = 256ull << 20;

// The streams hold several frames of a busy 2D scene between two orphanings.
constexpr std::size_t kVertexStreamBytes = 4u << 20;
constexpr std::size_t kIndexStreamBytes = 1u << 20;
// 16384 quads of 4 vertices reach vertex 65535, the highest 16-bit index; the table has 98304
// indices.
constexpr std::size_t kQuads = 16384;

// Walks the extension list by index, one string per call, as a core profile reports it.
bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

// The budget: the card's dedicated memory where the driver tells it, else
// 256 MB; VL_VIDEO_MEMORY_MB overrides; capped so the 32-bit byte fields hold it.
std::uint64_t ReadBudget()
{
    std::uint64_t bytes = 0;
    // The value is read in megabytes: "512" gives 536,870,912 bytes. Text that is not a number
    // parses as 0 and falls through to the default.
    if (const char* env = std::getenv("VL_VIDEO_MEMORY_MB")) {
        bytes = std::strtoull(env, nullptr, 10) << 20;
    } else if (HasExtension("GL_NVX_gpu_memory_info")) {
        GLint kb = 0;
        glGetIntegerv(0x9047, &kb); // dedicated video memory
        bytes = static_cast<std::uint64_t>(kb) << 10;
    } else if (HasExtension("GL_ATI_meminfo")) {
        GLint info[4] = {};
        glGetIntegerv(0x87FC, info); // texture free memory
        bytes = static_cast<std::uint64_t>(info[0]) << 10;
    }
    // A driver that reports nothing, or reports 0, also gets the default.
    if (bytes == 0) bytes = kDefaultBudget;
    return bytes > kMaxBudget ? kMaxBudget : bytes;
}

bool WindowFramebufferFits()
{
    GLint alpha = 0, depth = 0, stencil = 0;
    // Drains old errors, so the check below sees only errors raised by these three queries.
    while (glGetError() != GL_NO_ERROR) {}
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil);
    // Any query error, for example an attachment the window framebuffer lacks, counts as not
    // fitting.
    return glGetError() == GL_NO_ERROR && alpha == 8 && depth == 24 && stencil == 8;
}

} // namespace

// Each successful call returns with one reference for the caller; a partly created context is torn
// down and null is returned.
GLContext* GLContext::Acquire(void* sdlWindow)
{
    if (g_context) {
        g_context->AddRef();
        return g_context;
    }
    GLContext* context = new GLContext();
    if (!context->Create(sdlWindow)) {
        context->Destroy();
        delete context;
        return nullptr;
    }
    g_context = context;
    context->AddRef();
    return context;
}

void GLContext::Release()
{
    // A Release with no references left is ignored, so the count never wraps below zero.
    if (refs_ == 0 || --refs_ != 0) return;
    Destroy();
    if (g_context == this) g_context = nullptr;
    delete this;
}

bool GLContext::Create(void* sdlWindow)
{
    // Every later failure leaves state that Destroy undoes, since Acquire calls it on failure; a
    // window given by the caller is never destroyed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!sdlWindow) {
        sdlWindow = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!sdlWindow) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        ownsWindow_ = true;
    }
    window_ = sdlWindow;
    context_ = SDL_GL_CreateContext(static_cast<SDL_Window*>(sdlWindow));
    // On this path and the two below, window_ is already set, so Destroy also quits the video
    // subsystem.
    if (!context_) return false;
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
    // epoxy reports versions as major times ten plus minor, so 33 is GL 3.3.
    if (epoxy_gl_version() < 33) return false;
    // The thread that made the context current; OnGLThread compares against it.
    thread_ = std::this_thread::get_id();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = renderer ? renderer : "";
    // GL 4.5 has clip control in core; older versions need the extension.
    clipControl_ = epoxy_gl_version() >= 45 || HasExtension("GL_ARB_clip_control");
    // VL_SOFTWARE_DXT=1 samples DXT through our decoder even when the driver could.
    const char* softwareDxt = std::getenv("VL_SOFTWARE_DXT");
    s3tc_ = HasExtension("GL_EXT_texture_compression_s3tc") && !(softwareDxt && std::strcmp(softwareDxt, "1") == 0);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    budget_ = ReadBudget();
    // The hidden window made here is never drawn to, so it never counts as fitting.
    windowFits_ = !ownsWindow_ && WindowFramebufferFits();
    // Zero-to-one depth matches Direct3D's depth range, so projections need no depth remapping.
    if (clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The one vertex array stays bound for the life of the context, so every element buffer bind
    // lands in it.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    vertexStream_.Create(GL_ARRAY_BUFFER, kVertexStreamBytes);
    indexStream_.Create(GL_ELEMENT_ARRAY_BUFFER, kIndexStreamBytes);
    quadIndices_.resize(kQuads * 6);
    // Quad q uses vertices 4q to 4q+3: quad 2 gives 8, 9, 10, 8, 10, 11.
    for (std::size_t q = 0; q < kQuads; ++q) {
        const std::uint16_t b = std::uint16_t(q * 4);
        const std::uint16_t quad[6] = {b, std::uint16_t(b + 1), std::uint16_t(b + 2), b, std::uint16_t(b + 2),
                                       std::uint16_t(b + 3)};
        std::copy(quad, quad + 6, quadIndices_.begin() + std::ptrdiff_t(q * 6));
    }
    glGenBuffers(1, &quadIbo_);
    bindings_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    // Two bytes per 16-bit index, so 196,608 bytes in all.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quadIndices_.size() * 2), quadIndices_.data(), GL_STATIC_DRAW);
    // Direct3D's default diffuse for a vertex without colour.
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    return true;
}

void GLContext::Destroy()
{
    // GL objects can be deleted only with their context current, so that comes before any
    // deletion.
    if (context_) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
        for (auto& entry : programs_) glDeleteProgram(entry.second.name);
        programs_.clear();
        vertexStream_.Destroy(&bindings_);
        indexStream_.Destroy(&bindings_);
        if (quadIbo_) bindings_.DeleteBuffer(quadIbo_);
        if (vao_) glDeleteVertexArrays(1, &vao_);
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (ownsWindow_ && window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    // Undoes the SDL_InitSubSystem of Create, but only once Create got far enough to own or hold a
    // window.
    if (ownsWindow_ || window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    window_ = nullptr;
}

void GLContext::DrawableSize(int* width, int* height) const
{
    // SDL's size is the fallback whenever the EGL surface cannot be queried.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), width, height);
    if (!epoxy_has_egl()) return;
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return;
    EGLint w = 0, h = 0;
    if (eglQuerySurface(display, surface, EGL_WIDTH, &w) && eglQuerySurface(display, surface, EGL_HEIGHT, &h)) {
        *width = w;
        *height = h;
    }
}

void GLContext::SetClipUpperLeft(bool upperLeft)
{
    // Without clip control there is nothing to turn, and the flag stays as it is.
    if (!clipControl_ || upperLeft == clipUpperLeft_) return;
    glClipControl(upperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    clipUpperLeft_ = upperLeft;
}

bool GLContext::Reserve(std::uint64_t bytes)
{
    // The request either fits whole or is refused with used_ left unchanged: with a 256 MB budget
    // and 250 MB used, 8 MB more fails.
    if (used_ + bytes > budget_) return false;
    used_ += bytes;
    return true;
}

GLuint GLContext::Compile(GLenum stage, const std::string& source, std::string* log)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    if (log) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminator; a length of 0 still leaves a one-byte
        // buffer, so the log comes back as an empty string.
        std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1));
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        *log = text.data();
    }
    glDeleteShader(shader);
    return 0;
}

GLContext::Program* GLContext::GetProgram(GLuint vertexShader, GLuint fragmentShader, const char* const* names,
                                          int count)
{
    const auto key = std::make_pair(vertexShader, fragmentShader);
    auto found = programs_.find(key);
    // Failed links stay in the cache with name 0, so the same pair returns null again without
    // another link.
    if (found != programs_.end()) return found->second.name ? &found->second : nullptr;
    Program& program = programs_[key];
    GLuint name = glCreateProgram();
    glAttachShader(name, vertexShader);
    glAttachShader(name, fragmentShader);
    glLinkProgram(name);
    GLint ok = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(name, sizeof text, nullptr, text);
        std::fprintf(stderr, "d9gl: program link failed: %s\n", text);
        // The entry made above keeps name 0 and marks the pair as failed.
        glDeleteProgram(name);
        return nullptr;
    }
    program.name = name;
    GLuint block = glGetUniformBlockIndex(name, "VLVSConstants");
    // Blocks 0 and 1 are the binding points the device uploads its vertex and pixel register
    // buffers to.
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(name, block, 0);
    block = glGetUniformBlockIndex(name, "VLPSConstants");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(name, block, 1);
    // glUniform sets the program in use, so the program is made current through the cache before
    // the sampler units are set.
    bindings_.UseProgram(name);
    for (int i = 0; i < 8; ++i) {
        char sampler[8];
        std::snprintf(sampler, sizeof sampler, "vl_S%d", i);
        GLint location = glGetUniformLocation(name, sampler);
        // Sampler vl_Sn reads texture unit n, for n from 0 to 7; names the program lacks get
        // location -1 and are skipped.
        if (location >= 0) glUniform1i(location, i);
    }
    program.locations.resize(std::size_t(count));
    // Uniforms the program lacks get location -1, which GL ignores when such a location is set.
    for (int i = 0; i < count; ++i) program.locations[std::size_t(i)] = glGetUniformLocation(name, names[i]);
    return &program;
}

// Deletes every cached program built from this shader, failed ones included, and then the shader
// itself.
void GLContext::ForgetShader(GLuint shader)
{
    for (auto it = programs_.begin(); it != programs_.end();) {
        if (it->first.first == shader || it->first.second == shader) {
            if (it->second.name) {
                bindings_.ForgetProgram(it->second.name);
                glDeleteProgram(it->second.name);
                // The epoch changes so that a device that cached uniforms for this program name
                // sends them again if GL reuses the name.
                ++programEpoch_;
            }
            it = programs_.erase(it);
        } else {
            ++it;
        }
    }
    glDeleteShader(shader);
}

} // namespace d9
