/*
 * Implements a Direct3D 9 style device on the shared GL context. The Set methods only record state
 * in arrays and raise dirty flags. Each draw runs PrepareDraw, which binds the framebuffer,
 * applies what is dirty, binds the textures and picks a program, then sends uniforms and shader
 * registers. System memory buffers and caller pointers stream through the context's rings. The
 * back buffer lives in the device's own renderbuffers, and Present copies it flipped into the
 * window. While the window framebuffer matches, a frame may be drawn straight into the window with
 * clip space turned upside down, until something reads it and MoveBackBufferOutOfWindow copies it
 * back out.
 */
#include "GLDevice.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "GLQuery.h"
#include "GLShaderSource.h"
#include "../StandInCaps.h"
#include "platform/os/OsFullScreen.h"
#include "vlx/VLMath.h"

namespace d9 {

namespace {

// The index into kUniformNames and into each program's locations vector, so the order must match
// the name table; U_COUNT is the table size.
enum Uniform {
    U_EPILOGUE,
    U_ALPHATEST,
    U_FOGCOLOUR,
    U_FOGON,
    U_WORLD,
    U_VIEW,
    U_PROJ,
    U_NORMALMATRIX,
    U_LIGHTING,
    U_DIFFUSEFROMVERTEX,
    U_MATDIFFUSE,
    U_MATAMBIENT,
    U_MATEMISSIVE,
    U_LIGHTCOUNT,
    U_LIGHTPOS,
    U_LIGHTDIFFUSE,
    U_LIGHTAMBIENT,
    U_LIGHTATT,
    U_FOG,
    U_COUNT
};
// The vl_ uniforms are sent for every program; the ff_ ones are sent only when no vertex shader is
// set (SendUniforms).
const char* const kUniformNames[U_COUNT] = {
    "vl_Epilogue", "vl_AlphaTest", "vl_FogColour", "vl_FogOn", "ff_World", "ff_View", "ff_Proj",
    "ff_NormalMatrix", "ff_Lighting", "ff_DiffuseFromVertex", "ff_MatDiffuse", "ff_MatAmbient", "ff_MatEmissive",
    "ff_LightCount", "ff_LightPos", "ff_LightDiffuse", "ff_LightAmbient", "ff_LightAtt", "ff_Fog"};

// Row-major 4 x 4 identity, the reset value of the world, view and projection matrices.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GLenum CompareFunc(DWORD cmp)
{
    static const GLenum map[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL,
                                 GL_GEQUAL, GL_ALWAYS};
    // The map is indexed by the compare value: 4 maps to GL_LEQUAL. Both 0 and anything above 8
    // draw as always passing.
    return cmp <= 8 ? map[cmp] : GL_ALWAYS;
}

GLenum StencilOperation(DWORD op)
{
    // Saturating increments and decrements clamp in GL (GL_INCR, GL_DECR) and the plain ones wrap;
    // KEEP and unknown values keep.
    switch (op) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum BlendFactor(DWORD blend)
{
    static const GLenum map[] = {GL_ONE,       GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                                 GL_ONE_MINUS_DST_COLOR};
    // For example 1 maps to GL_ZERO, 2 to GL_ONE and 5 to GL_SRC_ALPHA; 0 and anything above 10
    // give GL_ONE.
    return blend <= 10 ? map[blend] : GL_ONE;
}

GLenum MinFilter(DWORD min, DWORD mip)
{
    // Every minification filter except linear counts as nearest.
    const bool linear = min == TEXF_LINEAR;
    if (mip == TEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == TEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    // Any mip filter other than none or point blends between levels: linear with point mips gives
    // GL_LINEAR_MIPMAP_NEAREST, and linear with linear mips gives GL_LINEAR_MIPMAP_LINEAR.
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

void ToColour(D3DCOLOR c, float out[4])
{
    // The colour is packed as ARGB, so 0x80FF0000 becomes red 1, green 0, blue 0, alpha 128/255,
    // about 0.502.
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// The inverse transpose of the upper 3 x 3 of m, row-major; identity when singular.
void NormalMatrix(const float* m, float out[9])
{
    // Indices 0 to 2, 4 to 6 and 8 to 10 pick the upper 3 x 3 out of the 16 floats of a row-major
    // 4 x 4.
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The threshold is absolute: a scale of 1e-5 on every axis gives a determinant of 1e-15 and is
    // treated as singular.
    if (std::fabs(det) < 1e-12f) {
        const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, id, sizeof id);
        return;
    }
    const float s = 1.0f / det;
    // Cofactor matrix / det is the inverse transpose.
    out[0] = (e * i - f * h) * s;
    out[1] = -(d * i - f * g) * s;
    out[2] = (d * h - e * g) * s;
    out[3] = -(b * i - c * h) * s;
    out[4] = (a * i - c * g) * s;
    out[5] = -(a * h - b * g) * s;
    out[6] = (b * f - c * e) * s;
    out[7] = -(a * f - c * d) * s;
    out[8] = (a * e - b * d) * s;
}

// Float render states such as fog start, fog end and depth bias arrive as DWORD bit patterns;
// memcpy reinterprets them without breaking aliasing rules.
float AsFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

DWORD AsBits(float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Maps each element to a fixed attribute slot from 0 to 13; -1 makes CreateVertexDeclaration
// refuse the element.
int AttributeLocation(const VertexElement& e)
{
    switch (e.usage) {
    case DECLUSAGE_POSITION: return e.usageIndex == 0 ? 0 : -1;
    case DECLUSAGE_NORMAL: return e.usageIndex == 0 ? 1 : -1;
    case DECLUSAGE_COLOR: return e.usageIndex == 0 ? 2 : -1;
    // Blend weights and indices take their slot whatever their usage index.
    case DECLUSAGE_BLENDWEIGHT: return 3;
    case DECLUSAGE_BLENDINDICES: return 4;
    case DECLUSAGE_TANGENT: return 5;
    // Texture coordinate n goes to slot 6 + n, so set 7 lands in slot 13.
    case DECLUSAGE_TEXCOORD: return e.usageIndex < 8 ? 6 + e.usageIndex : -1;
    default: return -1;
    }
}

} // namespace

template <class T>
void GLDevice::Replace(T*& slot, T* value)
{
    // Assigning the value already held changes no counts.
    if (slot == value) return;
    // The new reference is taken before the old one is dropped; either may be null.
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

HRESULT GLDevice::Create(GLContext* context, PresentParameters* pp, GLDevice** out)
{
    *out = nullptr;
    GLDevice* device = new GLDevice(context);
    std::string log;
    // Both fixed-function compiles append to the same log, which is printed only when one of them
    // fails.
    device->ffVertex_ = GLContext::Compile(GL_VERTEX_SHADER, FixedFunctionVertexSource(), &log);
    const GLuint ffPixel = GLContext::Compile(GL_FRAGMENT_SHADER, FixedFunctionPixelSource(FixedPixelSetting()), &log);
    // The default setting's program goes in the cache under its key, so FixedPixelShader finds it
    // without compiling again.
    if (ffPixel) device->ffPixelShaders_[FixedPixelSetting().Key()] = ffPixel;
    if (!device->ffVertex_ || !ffPixel) {
        std::fprintf(stderr, "d9gl: fixed-function programs: %s\n", log.c_str());
        // Release runs the destructor, which frees whatever was made before the failure.
        device->Release();
        return D3DERR_DRIVERINTERNALERROR;
    }
    glGenFramebuffers(1, &device->fbo_);
    glGenFramebuffers(1, &device->readFbo_);
    glGenFramebuffers(1, &device->drawFbo2_);
    glGenBuffers(1, &device->vsUbo_);
    glGenBuffers(1, &device->psUbo_);
    GLBindings& bindings = context->Bindings();
    bindings.BindBuffer(GL_UNIFORM_BUFFER, device->vsUbo_);
    // 256 float4 registers are 4096 bytes, followed by 128 ints (512 bytes) for the integer and
    // boolean registers that UploadRegisters writes after them; the pixel buffer below is 224 x 16
    // = 3584 bytes plus the same 512.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(float) * 256 * 4 + sizeof(int) * 128, nullptr, GL_DYNAMIC_DRAW);
    bindings.BindBuffer(GL_UNIFORM_BUFFER, device->psUbo_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(float) * 224 * 4 + sizeof(int) * 128, nullptr, GL_DYNAMIC_DRAW);
    // One sampler object per stage: ApplySamplers sets them up and BindTextures binds sampler n to
    // unit n.
    glGenSamplers(8, device->samplers_);
    if (!device->ApplyPresentParameters(*pp)) {
        device->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *out = device;
    return D3D_OK;
}

GLDevice::~GLDevice()
{
    // Every reference the device holds is dropped first; the GL objects it owns directly are
    // deleted after.
    for (auto& t : textures_) Replace(t, static_cast<GLTexture*>(nullptr));
    Replace(declaration_, static_cast<GLVertexDeclaration*>(nullptr));
    Replace(stream_, static_cast<GLVertexBuffer*>(nullptr));
    Replace(indices_, static_cast<GLIndexBuffer*>(nullptr));
    Replace(vertexShader_, static_cast<GLVertexShader*>(nullptr));
    Replace(pixelShader_, static_cast<GLPixelShader*>(nullptr));
    Replace(renderTarget_, static_cast<GLSurface*>(nullptr));
    Replace(depthStencil_, static_cast<GLSurface*>(nullptr));
    if (backBuffer_) backBuffer_->Release();
    if (autoDepth_) autoDepth_->Release();
    GLBindings& bindings = Context()->Bindings();
    // Deleting through the bindings cache clears the names from it, so a new object reusing a name
    // is still bound.
    for (GLuint* fbo : {&fbo_, &readFbo_, &drawFbo2_}) bindings.DeleteFramebuffer(*fbo);
    if (resolveRb_) glDeleteRenderbuffers(1, &resolveRb_);
    bindings.DeleteBuffer(vsUbo_);
    bindings.DeleteBuffer(psUbo_);
    bindings.DeleteSamplers(8, samplers_);
    // ForgetShader also deletes every cached program linked with these shaders.
    if (ffVertex_) Context()->ForgetShader(ffVertex_);
    for (const auto& variant : ffPixelShaders_) Context()->ForgetShader(variant.second);
}

bool GLDevice::ApplyPresentParameters(const PresentParameters& pp)
{
    // A zero width or height is refused before anything changes.
    if (pp.backBufferWidth == 0 || pp.backBufferHeight == 0) return false;
    // Whatever the reset leaves, the back buffer is in our own buffers again.
    inWindow_ = swappedInWindow_ = false;
    // Types 0 and 1 both mean single-sampled; 4 means four samples and must not exceed the
    // context's maximum.
    const unsigned samples = pp.multiSampleType > 1 ? pp.multiSampleType : 0;
    if (samples > unsigned(Context()->MaxSamples())) return false;
    // On a reset the existing back buffer object is resized, so a surface handed out earlier by
    // GetBackBuffer is still the back buffer.
    if (!backBuffer_) {
        if (Failed(GLSurface::CreateBuffer(Context(), GLSurface::COLOUR_BUFFER, pp.backBufferWidth,
                                           pp.backBufferHeight, FMT_A8R8G8B8, samples, &backBuffer_)))
            return false;
    } else if (!backBuffer_->Resize(pp.backBufferWidth, pp.backBufferHeight, samples)) {
        return false;
    }
    if (pp.enableAutoDepthStencil) {
        // The depth surface is made again when its format changes and resized otherwise; when auto
        // depth is turned off it is released.
        if (!autoDepth_ || autoDepth_->GetFormat() != pp.autoDepthStencilFormat) {
            if (autoDepth_) autoDepth_->Release();
            autoDepth_ = nullptr;
            if (Failed(GLSurface::CreateBuffer(Context(), GLSurface::DEPTH_BUFFER, pp.backBufferWidth,
                                               pp.backBufferHeight, pp.autoDepthStencilFormat, samples, &autoDepth_)))
                return false;
        } else if (!autoDepth_->Resize(pp.backBufferWidth, pp.backBufferHeight, samples)) {
            return false;
        }
    } else if (autoDepth_) {
        autoDepth_->Release();
        autoDepth_ = nullptr;
    }
    SDL_Window* window = static_cast<SDL_Window*>(Context()->Window());
    // A hidden window the context made itself is never put in or out of full screen.
    if (!Context()->OwnsWindow()) {
        if (!pp.windowed)
            vlos::OsFullScreen::Enter(window, int(pp.backBufferWidth), int(pp.backBufferHeight));
        else
            vlos::OsFullScreen::Leave(window, int(pp.backBufferWidth), int(pp.backBufferHeight));
    }
    // Immediate presentation turns vsync off; every other interval waits for one refresh.
    SDL_GL_SetSwapInterval(pp.presentationInterval == PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    pp_ = pp;
    // Targets go back to the back buffer and its depth before SetDefaultState, which sizes the
    // viewport from renderTarget_.
    Replace(renderTarget_, backBuffer_);
    Replace(depthStencil_, autoDepth_);
    SetDefaultState();
    return true;
}

void GLDevice::SetDefaultState()
{
    std::fill(std::begin(rs_), std::end(rs_), 0u);
    // Depth testing is on by default only when an automatic depth surface exists.
    rs_[RS_ZENABLE] = autoDepth_ ? ZB_TRUE : ZB_FALSE;
    rs_[RS_FILLMODE] = FILL_SOLID;
    rs_[RS_ZWRITEENABLE] = 1;
    rs_[RS_SRCBLEND] = BLEND_ONE;
    rs_[RS_DESTBLEND] = BLEND_ZERO;
    rs_[RS_CULLMODE] = CULL_CCW;
    rs_[RS_ZFUNC] = CMP_LESSEQUAL;
    rs_[RS_ALPHAFUNC] = CMP_ALWAYS;
    // Fog end is a float state, stored as the bit pattern of 1.0.
    rs_[RS_FOGEND] = AsBits(1.0f);
    rs_[RS_STENCILFAIL] = rs_[RS_STENCILZFAIL] = rs_[RS_STENCILPASS] = STENCILOP_KEEP;
    rs_[RS_STENCILFUNC] = CMP_ALWAYS;
    rs_[RS_STENCILMASK] = rs_[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs_[RS_CLIPPING] = 1;
    rs_[RS_LIGHTING] = 1;
    rs_[RS_COLORVERTEX] = 1;
    rs_[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    rs_[RS_MULTISAMPLEANTIALIAS] = 1;
    rs_[RS_COLORWRITEENABLE] = 0xF;
    for (int s = 0; s < 8; ++s) {
        std::fill(std::begin(tss_[s]), std::end(tss_[s]), 0u);
        // Stage 0 modulates its texture with the current colour and takes the texture's alpha;
        // every other stage is disabled.
        tss_[s][TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        tss_[s][TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        tss_[s][TSS_COLORARG1] = tss_[s][TSS_ALPHAARG1] = TA_TEXTURE;
        tss_[s][TSS_COLORARG2] = tss_[s][TSS_ALPHAARG2] = TA_CURRENT;
        std::fill(std::begin(samp_[s]), std::end(samp_[s]), 0u);
        // Each sampler wraps, filters by point and has no mipmap filter.
        samp_[s][SAMP_ADDRESSU] = samp_[s][SAMP_ADDRESSV] = TADDRESS_WRAP;
        samp_[s][SAMP_MAGFILTER] = samp_[s][SAMP_MINFILTER] = TEXF_POINT;
        samp_[s][SAMP_MIPFILTER] = TEXF_NONE;
        Replace(textures_[s], static_cast<GLTexture*>(nullptr));
    }
    material_ = Material();
    for (int i = 0; i < 8; ++i) {
        lights_[i] = Light();
        lightOn_[i] = false;
    }
    std::memcpy(world_, kIdentity, sizeof world_);
    std::memcpy(view_, kIdentity, sizeof view_);
    std::memcpy(proj_, kIdentity, sizeof proj_);
    viewport_ = Viewport();
    // The viewport covers the whole render target, or is 0 x 0 without one.
    viewport_.width = renderTarget_ ? renderTarget_->Width() : 0;
    viewport_.height = renderTarget_ ? renderTarget_->Height() : 0;
    Replace(declaration_, static_cast<GLVertexDeclaration*>(nullptr));
    Replace(stream_, static_cast<GLVertexBuffer*>(nullptr));
    Replace(indices_, static_cast<GLIndexBuffer*>(nullptr));
    Replace(vertexShader_, static_cast<GLVertexShader*>(nullptr));
    Replace(pixelShader_, static_cast<GLPixelShader*>(nullptr));
    // Everything is dirty, so the next draw applies all of it; clearing ffPixel_ makes the fixed
    // pixel shader be chosen again.
    framebufferDirty_ = stateDirty_ = samplersDirty_ = uniformsDirty_ = true;
    ffPixel_ = 0;
}

HRESULT GLDevice::TestCooperativeLevel()
{
    // Only a full-screen device in a window the host owns can be lost.
    if (pp_.windowed || Context()->OwnsWindow()) return D3D_OK;
    SDL_Window* window = static_cast<SDL_Window*>(Context()->Window());
    const Uint32 flags = SDL_GetWindowFlags(window);
    // A minimised or hidden window counts as lost.
    const bool away = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    if (away) {
        // The host's pump does not run while the device waits; keep the events flowing.
        SDL_PumpEvents();
        cooperative_ = Cooperative::LOST;
    } else if (cooperative_ == Cooperative::LOST) {
        cooperative_ = Cooperative::NOT_RESET;
    }
    if (cooperative_ == Cooperative::LOST) return D3DERR_DEVICELOST;
    if (cooperative_ == Cooperative::NOT_RESET) return D3DERR_DEVICENOTRESET;
    return D3D_OK;
}

HRESULT GLDevice::Reset(PresentParameters* pp)
{
    // A reset is refused inside BeginScene and EndScene.
    if (!pp || inScene_) return D3DERR_INVALIDCALL;
    if (!ApplyPresentParameters(*pp)) return D3DERR_NOTAVAILABLE;
    cooperative_ = Cooperative::OK;
    return D3D_OK;
}

HRESULT GLDevice::Present()
{
    if (cooperative_ != Cooperative::OK) return D3DERR_DEVICELOST;
    SDL_Window* window = static_cast<SDL_Window*>(Context()->Window());
    // When the frame was drawn in the window, swapping it is the whole present.
    if (inWindow_) {
        // The frame is in the window already. The next one goes on there as
        // long as the window keeps its size.
        SDL_GL_SwapWindow(window);
        swappedInWindow_ = true;
        inWindow_ = WindowCanHoldBackBuffer();
        return PresentResult();
    }
    // Otherwise the back buffer is copied into the window's framebuffer.
    const unsigned w = backBuffer_->Width(), h = backBuffer_->Height();
    AttachToFramebuffer(readFbo_, backBuffer_, true);
    Context()->Bindings().BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    // A multisampled source can be blitted only at the same size and orientation, so it is
    // resolved into resolveRb_ first and the flipped copy reads from that.
    if (backBuffer_->Samples() > 1) {
        // The resolve buffer is allocated again only when the back buffer's size changes.
        if (!resolveRb_ || resolveWidth_ != w || resolveHeight_ != h) {
            if (!resolveRb_) glGenRenderbuffers(1, &resolveRb_);
            glBindRenderbuffer(GL_RENDERBUFFER, resolveRb_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(w), GLsizei(h));
            resolveWidth_ = w;
            resolveHeight_ = h;
        }
        Context()->Bindings().BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo2_);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
        glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        Context()->Bindings().BindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo2_);
    }
    int dw = 0, dh = 0;
    Context()->DrawableSize(&dw, &dh);
    // Framebuffer 0 is the window's own.
    Context()->Bindings().BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test limits blits as it limits draws, so it must be off for the copy.
    glDisable(GL_SCISSOR_TEST);
    // Our image is stored top row first; the window's first row is its bottom.
    // A copy at the same size samples each pixel at its centre, where linear
    // filtering returns the pixel itself: nearest gives the same image at
    // about a third less of the rasteriser's work for the copy. A stretch
    // to another window size stays linear.
    const bool sameSize = dw == GLint(w) && dh == GLint(h);
    // The destination rows run from dh down to 0, so with a height of 600, source row 0 lands in
    // the window's top row, 599.
    glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    // The read and draw bindings were changed behind fbo_, so the next draw attaches and checks
    // its framebuffer again.
    framebufferDirty_ = true;
    return PresentResult();
}

HRESULT GLDevice::PresentResult()
{
    // glGetError returns any error raised since it was last read, so an error from an earlier draw
    // also fails this Present.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "d9gl: Present: GL error 0x%04X\n", error);
        return E_FAIL;
    }
    return D3D_OK;
}

HRESULT GLDevice::BeginScene()
{
    // Scenes only set a flag; nothing but Reset looks at it.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT GLDevice::EndScene()
{
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

void GLDevice::TargetSize(unsigned* width, unsigned* height) const
{
    *width = renderTarget_ ? renderTarget_->Width() : 0;
    *height = renderTarget_ ? renderTarget_->Height() : 0;
}

void GLDevice::AttachToFramebuffer(GLuint fbo, GLSurface* surface, bool colour)
{
    // A frame drawn in the window is copied into the back buffer before either surface is
    // attached. MoveBackBufferOutOfWindow clears inWindow_ before its own attaches, so it does not
    // come back here.
    if (inWindow_ && surface && (surface == backBuffer_ || surface == autoDepth_)) MoveBackBufferOutOfWindow();
    // Binding GL_FRAMEBUFFER sets both the read and the draw binding to fbo.
    Context()->Bindings().BindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (colour) {
        // A texture level and a renderbuffer share one colour point, so the other kind is detached
        // first.
        if (surface && surface->GetKind() == GLSurface::TEXTURE_LEVEL) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->Texture()->Name(), 0);
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      surface ? surface->Renderbuffer() : 0);
        }
        return;
    }
    // Clearing the combined point removes both depth and stencil, so a D16 surface leaves no
    // stencil behind from a D24S8 one.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (!surface) return;
    // Only D24S8 has stencil; D16 goes on the depth point only.
    const GLenum point = surface->GetFormat() == FMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, surface->Renderbuffer());
}

bool GLDevice::WindowCanHoldBackBuffer() const
{
    // Drawing in the window needs clip control to turn the image, a single-sampled back buffer,
    // and no earlier frame that had to be moved out.
    if (framesOutOfWindow_ || !Context()->WindowFitsBackBuffer() || !Context()->HasClipControl() ||
        backBuffer_->Samples() > 1)
        return false;
    // The window's depth is 24 bits with 8 of stencil, so the automatic depth surface must match
    // it, or be absent.
    if (autoDepth_ && (autoDepth_->GetFormat() != FMT_D24S8 || autoDepth_->Samples() > 1)) return false;
    int width = 0, height = 0;
    Context()->DrawableSize(&width, &height);
    // The window must be exactly the back buffer's size: a 1280 x 720 back buffer needs a 1280 x
    // 720 drawable.
    return width == int(backBuffer_->Width()) && height == int(backBuffer_->Height());
}

void GLDevice::MoveBackBufferOutOfWindow()
{
    // A program that reads or draws over a frame it presented: what a window
    // holds after a swap is kept by some drivers only. This frame goes on from
    // what the swap left, and every later one stays in our own buffers, which
    // keep the back buffer across Present.
    if (swappedInWindow_) framesOutOfWindow_ = true;
    inWindow_ = swappedInWindow_ = false;
    // The blit flips rows from the window's bottom-up order into the back buffer's top-down order.
    const GLint w = GLint(backBuffer_->Width()), h = GLint(backBuffer_->Height());
    AttachToFramebuffer(drawFbo2_, backBuffer_, true);
    AttachToFramebuffer(drawFbo2_, autoDepth_, false);
    GLBindings& bindings = Context()->Bindings();
    bindings.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    bindings.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo2_);
    glDisable(GL_SCISSOR_TEST);
    // The masks are opened for the copy; stateDirty_ below brings the device's own masks back at
    // the next draw.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // Depth and stencil move with the colour only when an automatic depth surface exists.
    const GLbitfield bits = GL_COLOR_BUFFER_BIT | (autoDepth_ ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, bits, GL_NEAREST);
    // drawFbo2_ is left empty for its other users, Present's resolve and StretchRect.
    AttachToFramebuffer(drawFbo2_, nullptr, true);
    AttachToFramebuffer(drawFbo2_, nullptr, false);
    // fbo_ is bound again as the current framebuffer.
    bindings.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    framebufferDirty_ = stateDirty_ = true;
}

GLint GLDevice::ViewportRow() const
{
    // The device's own buffers store rows top first, so the viewport's y is used as it is.
    if (!drawingToWindow_) return GLint(viewport_.y);
    // In the window, y counts from the bottom: a 600-row back buffer with a viewport at y 100 and
    // height 200 starts at row 300.
    return GLint(backBuffer_->Height()) - GLint(viewport_.y + viewport_.height);
}

bool GLDevice::BindDrawFramebuffer(bool clearsBackBuffer)
{
    // Only a clear of the whole back buffer with its own depth may start a frame in the window;
    // clearsBackBuffer comes from Clear.
    if (clearsBackBuffer && renderTarget_ == backBuffer_ && depthStencil_ == autoDepth_) {
        if (!inWindow_ && WindowCanHoldBackBuffer()) inWindow_ = true;
        // The clear replaces the frame presented before.
        swappedInWindow_ = false;
    }
    // Without a depth-stencil surface the window's own goes unused (ApplyRenderStates).
    bool toWindow = inWindow_ && renderTarget_ == backBuffer_ && (!depthStencil_ || depthStencil_ == autoDepth_);
    // The window's contents after a swap were not cleared this frame, so the frame moves out and
    // stays out.
    if (toWindow && swappedInWindow_) {
        MoveBackBufferOutOfWindow();
        toWindow = false;
    }
    // Whether drawing goes to the window changes the viewport row and the depth and stencil tests,
    // so the render states are applied again.
    if (toWindow != drawingToWindow_) {
        drawingToWindow_ = toWindow;
        stateDirty_ = true;
    }
    // The window's rows run bottom-up: its clip space is turned upside down,
    // so that programs and rasterisation see our images' rows. Another device
    // of the context may have turned it since this one last drew.
    Context()->SetClipUpperLeft(toWindow);
    if (toWindow) {
        Context()->Bindings().BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        return true;
    }
    // Completeness changes only with the attachments, so it is checked once per change.
    if (framebufferDirty_) {
        // The colour target is attached before depth, so the sample count comparison sees the
        // current pair.
        AttachToFramebuffer(fbo_, renderTarget_, true);
        GLSurface* depth = depthStencil_;
        // A depth surface of another sample count cannot be attached in GL;
        // drawing goes on without depth, as the texture depth surfaces are single-sampled.
        if (depth && renderTarget_ && depth->Samples() != renderTarget_->Samples()) depth = nullptr;
        AttachToFramebuffer(fbo_, depth, false);
        framebufferComplete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        framebufferDirty_ = false;
    }
    Context()->Bindings().BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // The skip is logged only once per device.
    if (!framebufferComplete_) {
        if (!incompleteLogged_) std::fprintf(stderr, "d9gl: incomplete render target; draw skipped\n");
        incompleteLogged_ = true;
        return false;
    }
    return true;
}

HRESULT GLDevice::Clear(DWORD count, const Rect* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    // Clearing a list of rectangles is not supported; only the whole viewport is cleared.
    if (count != 0 || rects) return D3DERR_INVALIDCALL;
    unsigned w, h;
    TargetSize(&w, &h);
    // The whole-frame case needs every buffer the back buffer has: without automatic depth,
    // clearing colour alone is enough.
    const DWORD everything = CLEAR_TARGET | (autoDepth_ ? CLEAR_ZBUFFER | CLEAR_STENCIL : 0);
    // For example, an 800 x 600 target with the viewport at 0, 0 and 800 x 600, cleared with all
    // flags, may start the frame in the window.
    const bool whole = viewport_.x == 0 && viewport_.y == 0 && viewport_.width == w && viewport_.height == h &&
                       (flags & everything) == everything;
    if (!BindDrawFramebuffer(whole)) return D3DERR_INVALIDCALL;
    // Direct3D clears the viewport only and ignores the write masks.
    glEnable(GL_SCISSOR_TEST);
    // The scissor limits the clear to the viewport, with the same row conversion as drawing.
    glScissor(GLint(viewport_.x), ViewportRow(), GLsizei(viewport_.width), GLsizei(viewport_.height));
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) {
        float c[4];
        ToColour(colour, c);
        // The clear ignores the colour, depth and stencil write masks, so they are opened here;
        // stateDirty_ below brings back the device's own masks.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c[0], c[1], c[2], c[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & CLEAR_ZBUFFER) && depthStencil_) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    // Stencil is cleared only on a D24S8 surface, and only its low 8 bits are used.
    if ((flags & CLEAR_STENCIL) && depthStencil_ && depthStencil_->GetFormat() == FMT_D24S8) {
        glStencilMask(0xFF);
        glClearStencil(GLint(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    stateDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::SetViewport(const Viewport* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    unsigned w, h;
    TargetSize(&w, &h);
    // The viewport must lie inside the target: on 800 x 600, x 700 with width 200 reaches 900 and
    // is refused.
    if (viewport->width == 0 || viewport->height == 0 || viewport->x + viewport->width > w ||
        viewport->y + viewport->height > h)
        return D3DERR_INVALIDCALL;
    viewport_ = *viewport;
    stateDirty_ = uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetDeviceCaps(Caps* out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = StandInCaps(unsigned(Context()->MaxTextureSize()));
    return D3D_OK;
}

HRESULT GLDevice::SetRenderState(RenderState state, DWORD value)
{
    if (state >= RS_COUNT) return D3DERR_INVALIDCALL;
    // Vertex blending is accepted only when it is switched off.
    if ((state == RS_VERTEXBLEND || state == RS_INDEXEDVERTEXBLENDENABLE) && value != 0) return D3DERR_INVALIDCALL;
    // Setting a value already held dirties nothing.
    if (rs_[state] == value) return D3D_OK;
    rs_[state] = value;
    stateDirty_ = uniformsDirty_ = true;
    // Any change invalidates the cached fixed pixel shader, including states the setting does not
    // read.
    ffPixel_ = 0;
    return D3D_OK;
}

HRESULT GLDevice::SetTextureStageState(DWORD stage, TextureStageState type, DWORD value)
{
    if (stage >= 8 || type >= TSS_COUNT) return D3DERR_INVALIDCALL;
    // Only stage 0 takes part in combining. Enabling a later stage is logged once per process and
    // stored, but draws ignore it.
    if (stage > 0 && (type == TSS_COLOROP || type == TSS_ALPHAOP) && value != TOP_DISABLE) {
        static bool logged = false;
        if (!logged) std::fprintf(stderr, "d9gl: only texture stage 0 combines; stage %u ignored\n", stage);
        logged = true;
    }
    // Any stored change invalidates the fixed pixel shader, since stage 0's operations and
    // arguments select it.
    if (tss_[stage][type] == value) return D3D_OK;
    tss_[stage][type] = value;
    uniformsDirty_ = true;
    ffPixel_ = 0;
    return D3D_OK;
}

HRESULT GLDevice::SetSamplerState(DWORD stage, SamplerState type, DWORD value)
{
    if (stage >= 8 || type >= SAMP_COUNT) return D3DERR_INVALIDCALL;
    if (samp_[stage][type] == value) return D3D_OK;
    samp_[stage][type] = value;
    // Sampler changes are applied to the sampler objects at the next draw.
    samplersDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::SetMaterial(const Material* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    material_ = *material;
    uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::SetLight(DWORD index, const Light* light)
{
    // Only point lights are accepted, up to eight.
    if (!light || index >= 8 || light->type != LIGHT_POINT) return D3DERR_INVALIDCALL;
    lights_[index] = *light;
    uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::LightEnable(DWORD index, bool enable)
{
    if (index >= 8) return D3DERR_INVALIDCALL;
    lightOn_[index] = enable;
    uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::SetTransform(TransformState state, const float* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    // Only the view, projection and world transforms are accepted; any other state is refused.
    float* target = state == TS_VIEW ? view_ : state == TS_PROJECTION ? proj_ : state == TS_WORLD ? world_ : nullptr;
    if (!target) return D3DERR_INVALIDCALL;
    std::memcpy(target, matrix, sizeof(float) * 16);
    uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::SetTexture(DWORD stage, Texture* texture)
{
    if (stage >= 8) return D3DERR_INVALIDCALL;
    GLTexture* t = static_cast<GLTexture*>(texture);
    // Textures in system memory cannot be sampled, so they are refused.
    if (t && t->GetPool() == POOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    // The fixed-function program knows only whether stage 0 has a texture.
    if (stage == 0 && !textures_[0] != !t) {
        // Only a change between no texture and some texture on stage 0 changes the fixed pixel
        // shader; swapping one texture for another keeps it.
        uniformsDirty_ = true;
        ffPixel_ = 0;
    }
    Replace(textures_[stage], t);
    return D3D_OK;
}

HRESULT GLDevice::CreateTexture(unsigned width, unsigned height, unsigned levels, DWORD usage, Format format,
                                Pool pool, Texture** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    GLTexture* t = nullptr;
    const HRESULT hr = GLTexture::Create(Context(), width, height, levels, usage, format, pool, &t);
    *out = t;
    return hr;
}

HRESULT GLDevice::UpdateTexture(Texture* source, Texture* destination)
{
    if (!source || !destination) return D3DERR_INVALIDCALL;
    return static_cast<GLTexture*>(destination)->UpdateFrom(static_cast<GLTexture*>(source));
}

HRESULT GLDevice::GetBackBuffer(Surface** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    // The caller receives its own reference.
    backBuffer_->AddRef();
    *out = backBuffer_;
    return D3D_OK;
}

HRESULT GLDevice::SetRenderTarget(DWORD index, Surface* surface)
{
    GLSurface* s = static_cast<GLSurface*>(surface);
    // Only index 0 is accepted, and only colour buffers or texture levels can be targets.
    if (index != 0 || !s || s->GetKind() == GLSurface::DEPTH_BUFFER || s->GetKind() == GLSurface::SYSTEM_MEMORY)
        return D3DERR_INVALIDCALL;
    Replace(renderTarget_, s);
    framebufferDirty_ = true;
    // As Direct3D does: the viewport becomes the whole new target.
    viewport_ = Viewport();
    viewport_.width = s->Width();
    viewport_.height = s->Height();
    stateDirty_ = uniformsDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetDepthStencilSurface(Surface** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = depthStencil_;
    // *out is set first, so a missing surface also comes back as null.
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

HRESULT GLDevice::SetDepthStencilSurface(Surface* surface)
{
    GLSurface* s = static_cast<GLSurface*>(surface);
    // Null is accepted and removes the depth-stencil surface.
    if (s && s->GetKind() != GLSurface::DEPTH_BUFFER) return D3DERR_INVALIDCALL;
    Replace(depthStencil_, s);
    // In the window, whether depth and stencil are tested follows whether a surface is set.
    framebufferDirty_ = stateDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::CreateDepthStencilSurface(unsigned width, unsigned height, Format format, MultiSampleType ms,
                                            DWORD, bool, Surface** out)
{
    // Only the two formats AttachToFramebuffer handles are accepted.
    if (!out || (format != FMT_D24S8 && format != FMT_D16)) return D3DERR_INVALIDCALL;
    GLSurface* s = nullptr;
    const HRESULT hr = GLSurface::CreateBuffer(Context(), GLSurface::DEPTH_BUFFER, width, height, format, ms, &s);
    *out = s;
    return hr;
}

HRESULT GLDevice::CreateRenderTarget(unsigned width, unsigned height, Format format, MultiSampleType ms, DWORD,
                                     bool, Surface** out)
{
    if (!out || (format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8)) return D3DERR_INVALIDCALL;
    GLSurface* s = nullptr;
    const HRESULT hr = GLSurface::CreateBuffer(Context(), GLSurface::COLOUR_BUFFER, width, height, format, ms, &s);
    *out = s;
    return hr;
}

HRESULT GLDevice::CreateOffscreenPlainSurface(unsigned width, unsigned height, Format format, Pool pool,
                                              Surface** out)
{
    // Plain surfaces exist only in system memory and only in the two 32-bit formats.
    if (!out || pool != POOL_SYSTEMMEM || width == 0 || height == 0 ||
        (format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8))
        return D3DERR_INVALIDCALL;
    *out = GLSurface::InMemory(Context(), width, height, format);
    return D3D_OK;
}

HRESULT GLDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination)
{
    GLSurface* source = static_cast<GLSurface*>(renderTarget);
    GLSurface* target = static_cast<GLSurface*>(destination);
    if (!source || !target || target->GetKind() != GLSurface::SYSTEM_MEMORY ||
        source->GetKind() == GLSurface::DEPTH_BUFFER || source->GetKind() == GLSurface::SYSTEM_MEMORY ||
        source->Width() != target->Width() || source->Height() != target->Height())
        return D3DERR_INVALIDCALL;
    // As Direct3D: a multisampled target must be resolved with StretchRect first.
    if (source->Samples() > 1) return D3DERR_INVALIDCALL;
    // Attaching a back buffer drawn in the window copies it out first (AttachToFramebuffer).
    AttachToFramebuffer(readFbo_, source, true);
    Context()->Bindings().BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL reads from row 0, which in the device's own buffers is the top row, so memory gets the
    // top row first. BGRA bytes give the A8R8G8B8 layout in memory.
    glReadPixels(0, 0, GLsizei(source->Width()), GLsizei(source->Height()), GL_BGRA, GL_UNSIGNED_BYTE,
                 target->Memory());
    // fbo_ is bound again as the current framebuffer.
    Context()->Bindings().BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return D3D_OK;
}

HRESULT GLDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                              const Rect* destinationRect, TextureFilter filter)
{
    GLSurface* src = static_cast<GLSurface*>(source);
    GLSurface* dst = static_cast<GLSurface*>(destination);
    if (!src || !dst || src == dst || src->GetKind() == GLSurface::SYSTEM_MEMORY ||
        dst->GetKind() == GLSurface::SYSTEM_MEMORY)
        return D3DERR_INVALIDCALL;
    Rect s, d;
    s.right = long(src->Width());
    s.bottom = long(src->Height());
    d.right = long(dst->Width());
    d.bottom = long(dst->Height());
    // Without rectangles, each side defaults to its whole surface.
    if (sourceRect) s = *sourceRect;
    if (destinationRect) d = *destinationRect;
    const bool depth = src->GetKind() == GLSurface::DEPTH_BUFFER;
    if (depth != (dst->GetKind() == GLSurface::DEPTH_BUFFER)) return D3DERR_INVALIDCALL;
    // Depth copies must be whole-surface between surfaces of equal size and format.
    if (depth && (src->Width() != dst->Width() || src->Height() != dst->Height() ||
                  src->GetFormat() != dst->GetFormat() || sourceRect || destinationRect))
        return D3DERR_INVALIDCALL;
    // Each framebuffer gets only the kind being copied, and the other point is cleared, so no
    // stale attachment takes part in the blit.
    AttachToFramebuffer(readFbo_, depth ? nullptr : src, true);
    if (depth) AttachToFramebuffer(readFbo_, src, false);
    else AttachToFramebuffer(readFbo_, nullptr, false);
    AttachToFramebuffer(drawFbo2_, depth ? nullptr : dst, true);
    if (depth) AttachToFramebuffer(drawFbo2_, dst, false);
    else AttachToFramebuffer(drawFbo2_, nullptr, false);
    Context()->Bindings().BindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    Context()->Bindings().BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo2_);
    glDisable(GL_SCISSOR_TEST);
    GLbitfield bits = GL_COLOR_BUFFER_BIT;
    if (depth) {
        bits = GL_DEPTH_BUFFER_BIT | (src->GetFormat() == FMT_D24S8 ? GL_STENCIL_BUFFER_BIT : 0);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        stateDirty_ = true;
    } else {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        stateDirty_ = true;
    }
    // Depth and stencil cannot be filtered, so they always copy nearest; colour uses linear only
    // when asked for.
    const GLenum glFilter = (depth || filter != TEXF_LINEAR) ? GL_NEAREST : GL_LINEAR;
    // Both surfaces store rows top first, so the rectangles go across as given, with no flip.
    glBlitFramebuffer(GLint(s.left), GLint(s.top), GLint(s.right), GLint(s.bottom), GLint(d.left), GLint(d.top),
                      GLint(d.right), GLint(d.bottom), bits, glFilter);
    AttachToFramebuffer(readFbo_, nullptr, false);
    AttachToFramebuffer(drawFbo2_, nullptr, false);
    Context()->Bindings().BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Any pending GL error fails the call, including one from before it.
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

// Usage flags are ignored; the pool decides whether a GL buffer exists.
HRESULT GLDevice::CreateVertexBuffer(unsigned length, DWORD, Pool pool, VertexBuffer** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    GLVertexBuffer* b = nullptr;
    const HRESULT hr = GLVertexBuffer::Create(Context(), GL_ARRAY_BUFFER, length, pool, &b);
    *out = b;
    return hr;
}

HRESULT GLDevice::CreateIndexBuffer(unsigned length, DWORD, Format format, Pool pool, IndexBuffer** out)
{
    // Only 16-bit indices are supported, which is what every draw reads.
    if (!out || format != FMT_INDEX16) return D3DERR_INVALIDCALL;
    GLIndexBuffer* b = nullptr;
    const HRESULT hr = GLIndexBuffer::Create(Context(), GL_ELEMENT_ARRAY_BUFFER, length, pool, &b);
    *out = b;
    return hr;
}

HRESULT GLDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out)
{
    if (!elements || !out) return D3DERR_INVALIDCALL;
    std::vector<VertexElement> list;
    // Elements are read up to the one whose stream is 0xFF. Any element on another stream, of an
    // unsupported type or usage, or past the sixteenth refuses the whole declaration.
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        if (e->stream != 0 || e->type > DECLTYPE_UBYTE4 || AttributeLocation(*e) < 0 || list.size() >= 16)
            return D3DERR_INVALIDCALL;
        list.push_back(*e);
    }
    *out = new GLVertexDeclaration(Context(), std::move(list));
    return D3D_OK;
}

HRESULT GLDevice::SetVertexDeclaration(VertexDeclaration* declaration)
{
    Replace(declaration_, static_cast<GLVertexDeclaration*>(declaration));
    return D3D_OK;
}

HRESULT GLDevice::SetStreamSource(DWORD stream, VertexBuffer* buffer, unsigned offset, unsigned stride)
{
    if (stream != 0) return D3DERR_INVALIDCALL;
    Replace(stream_, static_cast<GLVertexBuffer*>(buffer));
    // Offset and stride are only stored; the draws apply them.
    streamOffset_ = offset;
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT GLDevice::SetIndices(IndexBuffer* buffer)
{
    Replace(indices_, static_cast<GLIndexBuffer*>(buffer));
    return D3D_OK;
}

void GLDevice::ApplyRenderStates()
{
    glViewport(GLint(viewport_.x), ViewportRow(), GLsizei(viewport_.width), GLsizei(viewport_.height));
    // The depth range maps Direct3D's viewport minimum and maximum depth.
    glDepthRange(viewport_.minZ, viewport_.maxZ);
    // The window's framebuffer always has depth and stencil; drawing there
    // without a depth-stencil surface must neither test nor write them.
    const bool depthless = drawingToWindow_ && !depthStencil_;
    if (rs_[RS_ZENABLE] && !depthless) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(rs_[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(rs_[RS_ZFUNC]));
    if (rs_[RS_STENCILENABLE] && !depthless) glEnable(GL_STENCIL_TEST);
    else glDisable(GL_STENCIL_TEST);
    // The reference is cut to 8 bits, the stencil buffer's depth.
    glStencilFunc(CompareFunc(rs_[RS_STENCILFUNC]), GLint(rs_[RS_STENCILREF] & 0xFF), rs_[RS_STENCILMASK]);
    glStencilOp(StencilOperation(rs_[RS_STENCILFAIL]), StencilOperation(rs_[RS_STENCILZFAIL]),
                StencilOperation(rs_[RS_STENCILPASS]));
    glStencilMask(rs_[RS_STENCILWRITEMASK]);
    if (rs_[RS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFunc(BlendFactor(rs_[RS_SRCBLEND]), BlendFactor(rs_[RS_DESTBLEND]));
    // The epilogue's y flip reverses GL's view of the winding: CCW here is
    // Direct3D's counter-clockwise on screen.
    if (rs_[RS_CULLMODE] == CULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(rs_[RS_CULLMODE] == CULL_CW ? GL_FRONT : GL_BACK);
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs_[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : GL_FILL);
    const DWORD mask = rs_[RS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 enable red, green, blue and alpha: 0x7 writes colour but not alpha.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    if (rs_[RS_MULTISAMPLEANTIALIAS]) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
    stateDirty_ = false;
}

void GLDevice::ApplySamplers()
{
    // All eight samplers are set again whenever any one changed.
    for (int s = 0; s < 8; ++s) {
        const GLuint sampler = samplers_[s];
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                            GLint(MinFilter(samp_[s][SAMP_MINFILTER], samp_[s][SAMP_MIPFILTER])));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                            samp_[s][SAMP_MAGFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        // Every address mode except clamp wraps.
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                            samp_[s][SAMP_ADDRESSU] == TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                            samp_[s][SAMP_ADDRESSV] == TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    }
    samplersDirty_ = false;
}

void GLDevice::UploadRegisters(Registers& r, GLuint ubo, unsigned floats, GLuint binding)
{
    GLBindings& bindings = Context()->Bindings();
    // The indexed binding is shared by every device of the context, so it is checked each draw
    // even when the registers are clean; the cache skips the GL call when it already holds this
    // buffer.
    bindings.BindUniformBlock(binding, ubo);
    if (!r.dirty) return;
    bindings.BindBuffer(GL_UNIFORM_BUFFER, ubo);
    // The floats come first, then the integers, then the booleans: for the vertex buffer the
    // integers start at byte 4096.
    const std::size_t f = sizeof(float) * floats * 4;
    glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(f), r.f);
    glBufferSubData(GL_UNIFORM_BUFFER, GLintptr(f), sizeof r.i, r.i);
    glBufferSubData(GL_UNIFORM_BUFFER, GLintptr(f + sizeof r.i), sizeof r.b, r.b);
    r.dirty = false;
}

GLuint GLDevice::FixedPixelShader()
{
    // Every state the setting reads forgets the program when it changes.
    if (ffPixel_) return ffPixel_;
    // Operations outside the disable to modulate range become 0, as do arguments other than
    // texture, so unknown values share one program.
    auto op = [](DWORD value) { return value >= TOP_DISABLE && value <= TOP_MODULATE ? int(value) : 0; };
    auto arg = [](DWORD value) { return value == TA_TEXTURE ? int(TA_TEXTURE) : 0; };
    FixedPixelSetting setting;
    setting.textured = textures_[0] ? 1 : 0;
    setting.colourOp = op(tss_[0][TSS_COLOROP]);
    setting.colourArgs[0] = arg(tss_[0][TSS_COLORARG1]);
    setting.colourArgs[1] = arg(tss_[0][TSS_COLORARG2]);
    setting.alphaOp = op(tss_[0][TSS_ALPHAOP]);
    setting.alphaArgs[0] = arg(tss_[0][TSS_ALPHAARG1]);
    setting.alphaArgs[1] = arg(tss_[0][TSS_ALPHAARG2]);
    setting.alphaTest = rs_[RS_ALPHATESTENABLE] != 0;
    const DWORD func = rs_[RS_ALPHAFUNC];
    // Only functions from never up to, but not including, always are kept; always maps to 0 like
    // unknown values.
    setting.alphaFunc = func >= CMP_NEVER && func < CMP_ALWAYS ? int(func) : 0;
    setting.fog = rs_[RS_FOGENABLE] != 0;
    // Programs are cached per setting key; a failed compile leaves 0 in the entry.
    GLuint& shader = ffPixelShaders_[setting.Key()];
    if (!shader) {
        std::string log;
        shader = GLContext::Compile(GL_FRAGMENT_SHADER, FixedFunctionPixelSource(setting), &log);
        if (!shader) std::fprintf(stderr, "d9gl: fixed-function pixel program: %s\n", log.c_str());
    }
    ffPixel_ = shader;
    return shader;
}

bool GLDevice::UseProgram(bool hasColour)
{
    // Without a vertex shader the fixed-function one is used, and without a pixel shader the
    // variant chosen by the current stage state.
    const GLuint vs = vertexShader_ ? vertexShader_->Name() : ffVertex_;
    const GLuint ps = pixelShader_ ? pixelShader_->Name() : FixedPixelShader();
    // A failed compile or link skips the draw.
    if (!ps) return false;
    GLContext::Program* program = Context()->GetProgram(vs, ps, kUniformNames, U_COUNT);
    if (!program) return false;
    Context()->Bindings().UseProgram(program->name);
    // A program keeps its uniforms: they are sent again only when the state
    // behind them changed or another program was used since. The shader
    // registers live in uniform buffers, sent only when a value changed.
    const bool current = !uniformsDirty_ && uniformProgram_ == program->name &&
                         uniformEpoch_ == Context()->ProgramEpoch() && uniformHasColour_ == hasColour;
    if (!current) {
        uniformsDirty_ = false;
        uniformProgram_ = program->name;
        uniformEpoch_ = Context()->ProgramEpoch();
        uniformHasColour_ = hasColour;
        SendUniforms(program->locations.data(), hasColour);
    }
    // Register buffers go up every draw, but only their dirty parts reach GL.
    UploadRegisters(vsRegisters_, vsUbo_, 256, 0);
    UploadRegisters(psRegisters_, psUbo_, 224, 1);
    return true;
}

void GLDevice::SendUniforms(const GLint* loc, bool hasColour)
{
    // x and y are the reciprocal viewport size (800 x 600 gives 0.00125 and about 0.00167), z is
    // the depth bias bits read as a float, and w is 0 with clip control, 1 without.
    glUniform4f(loc[U_EPILOGUE], 1.0f / float(viewport_.width), 1.0f / float(viewport_.height),
                AsFloat(rs_[RS_DEPTHBIAS]), Context()->HasClipControl() ? 0.0f : 1.0f);
    // The reference is cut to 8 bits, as alpha values are.
    glUniform3i(loc[U_ALPHATEST], rs_[RS_ALPHATESTENABLE] ? 1 : 0, GLint(rs_[RS_ALPHAFUNC]),
                GLint(rs_[RS_ALPHAREF] & 0xFF));
    float fog[4];
    ToColour(rs_[RS_FOGCOLOR], fog);
    glUniform4fv(loc[U_FOGCOLOUR], 1, fog);
    glUniform1i(loc[U_FOGON], rs_[RS_FOGENABLE] ? 1 : 0);
    // The matrices, material and lights are needed only by the fixed-function vertex program.
    if (!vertexShader_) {
        glUniformMatrix4fv(loc[U_WORLD], 1, GL_FALSE, world_);
        glUniformMatrix4fv(loc[U_VIEW], 1, GL_FALSE, view_);
        glUniformMatrix4fv(loc[U_PROJ], 1, GL_FALSE, proj_);
        float worldView[16], normal[9];
        // The normal matrix comes from world_ and view_ combined by vlx::MultiplyMatrix4.
        vlx::MultiplyMatrix4(world_, view_, worldView);
        NormalMatrix(worldView, normal);
        glUniformMatrix3fv(loc[U_NORMALMATRIX], 1, GL_FALSE, normal);
        glUniform1i(loc[U_LIGHTING], rs_[RS_LIGHTING] ? 1 : 0);
        // The diffuse colour comes from the vertex only when the declaration has a colour and the
        // material source says so.
        glUniform1i(loc[U_DIFFUSEFROMVERTEX], hasColour && rs_[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1 ? 1 : 0);
        glUniform4fv(loc[U_MATDIFFUSE], 1, &material_.diffuse.r);
        glUniform4fv(loc[U_MATAMBIENT], 1, &material_.ambient.r);
        glUniform4fv(loc[U_MATEMISSIVE], 1, &material_.emissive.r);
        float pos[32], diffuse[32], ambient[32], att[32];
        int count = 0;
        // Enabled lights are packed to the front: lights 1 and 5 on give a count of 2.
        for (int i = 0; i < 8; ++i) {
            if (!lightOn_[i]) continue;
            const Light& l = lights_[i];
            const float p[4] = {l.position[0], l.position[1], l.position[2], 1.0f};
            for (int c = 0; c < 4; ++c) {
                float sum = 0;
                // The point (x, y, z, 1) is multiplied as a row vector by row-major view_, moving
                // it into view space.
                for (int k = 0; k < 4; ++k) sum += p[k] * view_[k * 4 + c];
                pos[count * 4 + c] = sum;
            }
            std::memcpy(diffuse + count * 4, &l.diffuse.r, sizeof(float) * 4);
            std::memcpy(ambient + count * 4, &l.ambient.r, sizeof(float) * 4);
            att[count * 4 + 0] = l.attenuation0;
            att[count * 4 + 1] = l.attenuation1;
            att[count * 4 + 2] = l.attenuation2;
            // The w component carries the light's range.
            att[count * 4 + 3] = l.range;
            ++count;
        }
        glUniform1i(loc[U_LIGHTCOUNT], count);
        if (count) {
            glUniform4fv(loc[U_LIGHTPOS], count, pos);
            glUniform4fv(loc[U_LIGHTDIFFUSE], count, diffuse);
            glUniform4fv(loc[U_LIGHTAMBIENT], count, ambient);
            glUniform4fv(loc[U_LIGHTATT], count, att);
        }
        glUniform3f(loc[U_FOG], rs_[RS_FOGENABLE] ? 1.0f : 0.0f, AsFloat(rs_[RS_FOGSTART]), AsFloat(rs_[RS_FOGEND]));
    }
}

void GLDevice::BindVertexInput(GLuint buffer, std::size_t offset, unsigned stride)
{
    GLBindings& bindings = Context()->Bindings();
    // The pointers are already set when the same declaration, buffer, offset and stride were last
    // used anywhere in the context.
    if (bindings.SameVertexInput(declaration_, buffer, offset, stride)) return;
    bindings.BindBuffer(GL_ARRAY_BUFFER, buffer);
    // Slots 0 to 13 are all that AttributeLocation can give, so every array a previous declaration
    // enabled is turned off.
    for (GLuint i = 0; i < 14; ++i) glDisableVertexAttribArray(i);
    for (const VertexElement& e : declaration_->Elements()) {
        const GLuint location = GLuint(AttributeLocation(e));
        const void* pointer = reinterpret_cast<const void*>(offset + e.offset);
        glEnableVertexAttribArray(location);
        switch (e.type) {
        case DECLTYPE_D3DCOLOR:
            // A size of GL_BGRA reorders the bytes of a Direct3D colour into red, green, blue and
            // alpha, normalised to 0 to 1.
            glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), pointer);
            break;
        case DECLTYPE_UBYTE4:
            glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, GLsizei(stride), pointer);
            break;
        default:
            // The element type value plus one gives the float count: type 2 reads three floats.
            glVertexAttribPointer(location, GLint(e.type) + 1, GL_FLOAT, GL_FALSE, GLsizei(stride), pointer);
            break;
        }
    }
    // Recorded under the declaration's address, which ForgetVertexInput clears.
    bindings.SetVertexInput(declaration_, buffer, offset, stride);
}

void GLDevice::BindTextures()
{
    // Uploads bind on whatever unit is active, so they all go before the binds.
    for (GLTexture* texture : textures_)
        if (texture) texture->Upload();
    GLBindings& bindings = Context()->Bindings();
    // All eight units are bound every draw, with 0 on empty ones, so a unit never keeps another
    // texture; the bindings cache skips unchanged units.
    for (unsigned s = 0; s < GLBindings::kUnits; ++s) {
        bindings.BindTexture(s, textures_[s] ? textures_[s]->Name() : 0);
        bindings.BindSampler(s, samplers_[s]);
    }
}

namespace {

bool HasColour(const std::vector<VertexElement>& elements)
{
    // Only colour 0 has an attribute slot (AttributeLocation).
    for (const VertexElement& e : elements)
        if (e.usage == DECLUSAGE_COLOR && e.usageIndex == 0) return true;
    return false;
}

// Every type except a line list draws as a triangle list.
GLenum Mode(PrimitiveType type) { return type == PT_LINELIST ? GL_LINES : GL_TRIANGLES; }

unsigned PerPrimitive(PrimitiveType type) { return type == PT_LINELIST ? 2 : 3; }

// Where vertices of this stride may start in a stream: a whole number of
// vertices (so that a base vertex reaches them) on a 4-byte boundary.
std::size_t VertexAlignment(unsigned stride)
{
    // Stride 20 gives 20, stride 6 gives 12 and stride 3 gives 12.
    std::size_t align = stride;
    while (align % 4) align += stride;
    return align;
}

} // namespace

bool GLDevice::PrepareDraw()
{
    // Binding the framebuffer comes first: it may change whether drawing goes to the window, and
    // so the states ApplyRenderStates sets.
    if (!BindDrawFramebuffer()) return false;
    if (stateDirty_) ApplyRenderStates();
    if (samplersDirty_) ApplySamplers();
    BindTextures();
    // Callers check that a declaration is set before getting here.
    return UseProgram(HasColour(declaration_->Elements()));
}

HRESULT GLDevice::DrawIndexedPrimitive(PrimitiveType type, int baseVertex, unsigned minIndex, unsigned numVertices,
                                       unsigned startIndex, unsigned primitiveCount)
{
    if (!declaration_ || !stream_ || !indices_ || primitiveCount == 0 || baseVertex < 0 || streamStride_ == 0)
        return D3DERR_INVALIDCALL;
    // 100 triangles need 300 indices.
    const unsigned indexCount = primitiveCount * PerPrimitive(type);
    // The indices must lie inside the buffer: 300 indices from startIndex 0 need 600 bytes.
    if ((std::size_t(startIndex) + indexCount) * 2 > indices_->Size()) return D3DERR_INVALIDCALL;
    if (!PrepareDraw()) return D3DERR_INVALIDCALL;
    GLContext* context = Context();
    // A name of 0 means the buffer lives only in system memory.
    GLuint vbo = stream_->Name();
    // A GL buffer's draws reach their vertices through the draw's base vertex,
    // so that draws of ranges of one buffer keep its attribute pointers.
    std::size_t offset = streamOffset_;
    GLint drawBase = baseVertex;
    if (!vbo) {
        // Only the vertices the draw reaches stream: a kept buffer may be larger.
        const std::size_t vertexBase = streamOffset_ + std::size_t(baseVertex) * streamStride_;
        // With stride 32, offset 0, baseVertex 10, minIndex 0 and 50 vertices, the base is at byte
        // 320 and the draw reaches byte 1920.
        const std::size_t reached = vertexBase + (std::size_t(minIndex) + numVertices) * streamStride_;
        // A count of 0 gives no range, so the whole buffer streams.
        const std::size_t size = numVertices ? std::min(reached, stream_->Size()) : stream_->Size();
        GLStreamRing& ring = context->VertexStream();
        // The buffer streams from its start, so the base vertex becomes part of the attribute
        // offset and the draw's base is 0.
        offset = vertexBase + ring.Write(&context->Bindings(), stream_->Data(), size, 16);
        vbo = ring.Name();
        drawBase = 0;
    }
    BindVertexInput(vbo, offset, streamStride_);
    GLuint ibo = indices_->Name();
    // Two bytes per 16-bit index.
    std::size_t indexOffset = std::size_t(startIndex) * 2;
    if (!ibo) {
        GLStreamRing& ring = context->IndexStream();
        // Only this draw's indices stream, so the index offset is where the ring put them.
        indexOffset = ring.Write(&context->Bindings(), indices_->Data() + indexOffset, std::size_t(indexCount) * 2, 4);
        ibo = ring.Name();
    }
    context->Bindings().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    // A count of 0 declares a one-vertex range at minIndex.
    glDrawRangeElementsBaseVertex(Mode(type), minIndex, minIndex + (numVertices ? numVertices - 1 : 0),
                                  GLsizei(indexCount), GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(indexOffset),
                                  drawBase);
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitiveUP(PrimitiveType type, unsigned minIndex, unsigned numVertices,
                                         unsigned primitiveCount, const void* indices, Format indexFormat,
                                         const void* vertices, unsigned stride)
{
    if (!declaration_ || !indices || !vertices || indexFormat != FMT_INDEX16 || primitiveCount == 0 || stride == 0 ||
        numVertices == 0)
        return D3DERR_INVALIDCALL;
    GLContext* context = Context();
    const unsigned indexCount = primitiveCount * PerPrimitive(type);
    const std::uint16_t* list = static_cast<const std::uint16_t*>(indices);
    // A quad list in the standard pattern draws from the static quad indices;
    // its indices are then known to stay inside the vertices given.
    const std::vector<std::uint16_t>& quads = context->QuadIndices();
    // Two hundred quads need 1200 indices, within the table's 98304, and at least 800 vertices;
    // the indices must equal the table's first 1200 exactly.
    const bool quadList = type == PT_TRIANGLELIST && minIndex == 0 && indexCount % 6 == 0 &&
                          indexCount <= quads.size() && std::size_t(indexCount) / 6 * 4 <= numVertices &&
                          std::memcmp(list, quads.data(), std::size_t(indexCount) * 2) == 0;
    // Any other index list is checked one by one against the vertex range and refused if one falls
    // outside it.
    if (!quadList)
        for (unsigned i = 0; i < indexCount; ++i)
            if (list[i] < minIndex || list[i] >= minIndex + numVertices) return D3DERR_INVALIDCALL;
    if (!PrepareDraw()) return D3DERR_INVALIDCALL;
    GLBindings& bindings = context->Bindings();
    GLStreamRing& ring = context->VertexStream();
    // The vertices stream from the start of the pointer through minIndex + numVertices, so the
    // caller's indices need no change.
    const std::size_t at =
        ring.Write(&bindings, vertices, std::size_t(minIndex + numVertices) * stride, VertexAlignment(stride));
    // The pointers stay at offset 0 of the ring; the base vertex picks out where this draw's data
    // was written.
    BindVertexInput(ring.Name(), 0, stride);
    std::size_t indexOffset = 0;
    if (quadList) {
        bindings.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, context->QuadIndexBuffer());
    } else {
        indexOffset = context->IndexStream().Write(&bindings, list, std::size_t(indexCount) * 2, 4);
        bindings.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, context->IndexStream().Name());
    }
    // The ring position is a multiple of the stride (VertexAlignment), so dividing gives a whole
    // base vertex.
    glDrawRangeElementsBaseVertex(Mode(type), minIndex, minIndex + numVertices - 1, GLsizei(indexCount),
                                  GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(indexOffset), GLint(at / stride));
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitiveUP(PrimitiveType type, unsigned primitiveCount, const void* vertices, unsigned stride)
{
    if (!declaration_ || !vertices || primitiveCount == 0 || stride == 0) return D3DERR_INVALIDCALL;
    if (!PrepareDraw()) return D3DERR_INVALIDCALL;
    GLContext* context = Context();
    const unsigned vertexCount = primitiveCount * PerPrimitive(type);
    GLStreamRing& ring = context->VertexStream();
    // With stride 20, data written at byte 4000 starts at vertex 200.
    const std::size_t at = ring.Write(&context->Bindings(), vertices, std::size_t(vertexCount) * stride,
                                      VertexAlignment(stride));
    BindVertexInput(ring.Name(), 0, stride);
    // Non-indexed draws start at the first vertex written.
    glDrawArrays(Mode(type), GLint(at / stride), GLsizei(vertexCount));
    return D3D_OK;
}

namespace {

// Translates and compiles one stage's shader container; 0 (and the reason on
// stderr) when it is refused.
GLuint CompileShader(const void* code, std::size_t size, ShaderStage stage)
{
    const char* what = stage == ShaderStage::VERTEX ? "vertex" : "pixel";
    std::string source, error;
    // The container bytes are copied into a string, so they need no terminator.
    if (!WrapShaderContainer(std::string(static_cast<const char*>(code), size), stage, &source, &error)) {
        std::fprintf(stderr, "d9gl: %s shader refused: %s\n", what, error.c_str());
        return 0;
    }
    const GLuint name =
        GLContext::Compile(stage == ShaderStage::VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, &error);
    if (!name) std::fprintf(stderr, "d9gl: %s shader: %s\n", what, error.c_str());
    return name;
}

} // namespace

HRESULT GLDevice::CreateVertexShader(const void* code, std::size_t size, VertexShader** out)
{
    if (!code || !out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // A refused or failing shader leaves *out null.
    const GLuint name = CompileShader(code, size, ShaderStage::VERTEX);
    if (!name) return D3DERR_INVALIDCALL;
    *out = new GLVertexShader(Context(), name);
    return D3D_OK;
}

HRESULT GLDevice::CreatePixelShader(const void* code, std::size_t size, PixelShader** out)
{
    if (!code || !out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const GLuint name = CompileShader(code, size, ShaderStage::PIXEL);
    if (!name) return D3DERR_INVALIDCALL;
    *out = new GLPixelShader(Context(), name);
    return D3D_OK;
}

HRESULT GLDevice::SetVertexShader(VertexShader* shader)
{
    // Shaders take part from the next draw's UseProgram; null goes back to the fixed-function
    // program.
    Replace(vertexShader_, static_cast<GLVertexShader*>(shader));
    return D3D_OK;
}

HRESULT GLDevice::SetPixelShader(PixelShader* shader)
{
    Replace(pixelShader_, static_cast<GLPixelShader*>(shader));
    return D3D_OK;
}

namespace {

template <class T>
HRESULT StoreRegisters(T* file, unsigned limit, unsigned start, const T* data, unsigned count, bool* dirty)
{
    // Each register holds four values, and the range must fit: with a limit of 256, start 250
    // takes at most 6.
    if (!data || start >= limit || count > limit - start) return D3DERR_INVALIDCALL;
    // The engine sets its transforms before every draw: the same values leave the buffer as it is.
    const std::size_t bytes = sizeof(T) * 4 * count;
    // Only a change marks the register file dirty.
    if (std::memcmp(file + start * 4, data, bytes) == 0) return D3D_OK;
    std::memcpy(file + start * 4, data, bytes);
    *dirty = true;
    return D3D_OK;
}

// Boolean registers arrive one int each and are kept one per 16-byte slot.
HRESULT StoreBooleans(int* file, unsigned start, const int* data, unsigned count, bool* dirty)
{
    if (!data || start >= 16 || count > 16 - start) return D3DERR_INVALIDCALL;
    for (unsigned i = 0; i < count; ++i) {
        // Any nonzero value is stored as 1.
        const int value = data[i] != 0;
        // Register n sits at element 4n: register 3 at element 12.
        if (file[(start + i) * 4] == value) continue;
        file[(start + i) * 4] = value;
        *dirty = true;
    }
    return D3D_OK;
}

} // namespace

HRESULT GLDevice::SetVertexShaderConstantF(unsigned start, const float* data, unsigned count)
{
    // 256 float registers for vertex shaders and 224 for pixel shaders, and 16 integer registers
    // for each.
    return StoreRegisters(vsRegisters_.f, 256, start, data, count, &vsRegisters_.dirty);
}

HRESULT GLDevice::SetVertexShaderConstantI(unsigned start, const int* data, unsigned count)
{
    return StoreRegisters(vsRegisters_.i, 16, start, data, count, &vsRegisters_.dirty);
}

HRESULT GLDevice::SetVertexShaderConstantB(unsigned start, const int* data, unsigned count)
{
    return StoreBooleans(vsRegisters_.b, start, data, count, &vsRegisters_.dirty);
}

HRESULT GLDevice::SetPixelShaderConstantF(unsigned start, const float* data, unsigned count)
{
    return StoreRegisters(psRegisters_.f, 224, start, data, count, &psRegisters_.dirty);
}

HRESULT GLDevice::SetPixelShaderConstantI(unsigned start, const int* data, unsigned count)
{
    return StoreRegisters(psRegisters_.i, 16, start, data, count, &psRegisters_.dirty);
}

HRESULT GLDevice::SetPixelShaderConstantB(unsigned start, const int* data, unsigned count)
{
    return StoreBooleans(psRegisters_.b, start, data, count, &psRegisters_.dirty);
}

HRESULT GLDevice::CreateQuery(QueryType type, Query** out)
{
    // Only event queries are supported.
    if (!out || type != QUERYTYPE_EVENT) return D3DERR_INVALIDCALL;
    *out = new GLQuery(Context());
    return D3D_OK;
}

unsigned GLDevice::GetAvailableTextureMem()
{
    // What is left of the budget, never below zero; the budget is capped below 2^32, so it fits
    // unsigned.
    return unsigned(Context()->Budget() - std::min(Context()->Used(), Context()->Budget()));
}

bool GLDevice::ReadStencil(unsigned width, unsigned height, unsigned char* out)
{
    // Only a single-sampled D24S8 surface can be read.
    if (!depthStencil_ || depthStencil_->GetFormat() != FMT_D24S8 || depthStencil_->Samples() > 1) return false;
    // A frame drawn in the window is copied out first, so the depth surface that is read holds the
    // frame's stencil.
    if (inWindow_) MoveBackBufferOutOfWindow();
    if (!BindDrawFramebuffer()) return false;
    Context()->Bindings().BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Stencil rows are one byte per pixel, so any width packs without padding; the default
    // alignment of 4 is restored after.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows come from row 0 up, which in the device's own buffers is the top row.
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return glGetError() == GL_NO_ERROR;
}

} // namespace d9
