/*
 * Implements surfaces of four kinds. Colour and depth renderbuffers are charged against the
 * context's memory budget through Reserve and Free. A texture-level surface holds a reference to
 * its texture. A system-memory surface is a 4-byte-per-pixel array that only it can lock. The
 * destructor gives back whatever bytes_ records and drops the texture reference.
 */
#include "GLSurface.h"
#include "GLTexture.h"

namespace d9 {

namespace {

// Only the two depth formats are told apart; every other format becomes GL_RGBA8.
GLenum InternalFormat(Format f)
{
    switch (f) {
    case FMT_D24S8: return GL_DEPTH24_STENCIL8;
    case FMT_D16: return GL_DEPTH_COMPONENT16;
    default: return GL_RGBA8;
    }
}

// Counts 2 bytes per sample for D16 and 4 for every other format. For example, 1280×720 D24S8 at 4
// samples gives 1280·720·4·4 = 14,745,600 bytes.
std::uint64_t BufferBytes(Format f, unsigned w, unsigned h, unsigned samples)
{
    const unsigned bpp = f == FMT_D16 ? 2 : 4;
    return std::uint64_t(w) * h * bpp * (samples > 1 ? samples : 1);
}

} // namespace

HRESULT GLSurface::CreateBuffer(GLContext* context, Kind kind, unsigned width, unsigned height, Format format,
                                MultiSampleType samples, GLSurface** out)
{
    *out = nullptr;
    // Returns before any reservation, so a zero-size request costs nothing.
    if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
    const std::uint64_t bytes = BufferBytes(format, width, height, samples);
    if (!context->Reserve(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    GLSurface* s = new GLSurface(context);
    s->kind_ = kind;
    s->format_ = format;
    // bytes_ is set before Resize can fail, so Release on that path frees exactly the reserved
    // amount.
    s->bytes_ = bytes;
    glGenRenderbuffers(1, &s->renderbuffer_);
    // Resize allocates the storage; a GL error from it makes the whole creation fail.
    if (!s->Resize(width, height, samples)) {
        s->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *out = s;
    return D3D_OK;
}

GLSurface* GLSurface::ForTexture(GLContext* context, GLTexture* texture)
{
    GLSurface* s = new GLSurface(context);
    s->kind_ = TEXTURE_LEVEL;
    s->texture_ = texture;
    // The surface keeps the texture alive; the destructor releases this reference.
    texture->AddRef();
    s->width_ = texture->Width();
    s->height_ = texture->Height();
    s->format_ = texture->GetFormat();
    return s;
}

GLSurface* GLSurface::InMemory(GLContext* context, unsigned width, unsigned height, Format format)
{
    GLSurface* s = new GLSurface(context);
    s->kind_ = SYSTEM_MEMORY;
    s->width_ = width;
    s->height_ = height;
    s->format_ = format;
    // Always 4 bytes per pixel, whatever the format. This memory is not charged against the
    // context budget (bytes_ stays 0).
    s->memory_.assign(std::size_t(width) * height * 4, 0);
    return s;
}

GLSurface::~GLSurface()
{
    if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
    if (texture_) texture_->Release();
    Context()->Free(bytes_);
}

bool GLSurface::Resize(unsigned width, unsigned height, unsigned samples)
{
    if (!renderbuffer_) return false;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? GLsizei(samples) : 0, InternalFormat(format_),
                                     GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const std::uint64_t bytes = BufferBytes(format_, width, height, samples);
    // The old amount is freed before the new one is reserved, so the budget is not charged twice
    // during a resize.
    Context()->Free(bytes_);
    Context()->Reserve(bytes);
    bytes_ = bytes;
    width_ = width;
    height_ = height;
    // A sample count of 0 or 1 is stored as 0, meaning single-sampled.
    samples_ = samples > 1 ? samples : 0;
    return glGetError() == GL_NO_ERROR;
}

HRESULT GLSurface::GetDesc(SurfaceDesc* out)
{
    if (!out) return D3DERR_INVALIDCALL;
    out->format = format_;
    // Depth buffers report depth-stencil usage, system memory reports none, and colour buffers and
    // texture levels report render-target usage.
    out->usage = kind_ == DEPTH_BUFFER ? DWORD(USAGE_DEPTHSTENCIL) : kind_ == SYSTEM_MEMORY ? 0u : DWORD(USAGE_RENDERTARGET);
    out->pool = kind_ == SYSTEM_MEMORY ? POOL_SYSTEMMEM : POOL_DEFAULT;
    out->multiSampleType = samples_;
    out->width = width_;
    out->height = height_;
    return D3D_OK;
}

HRESULT GLSurface::LockRect(LockedRect* out, const Rect* rect, DWORD)
{
    // Only system-memory surfaces have memory the processor can reach. Renderbuffer and
    // texture-level surfaces refuse to lock.
    if (!out || kind_ != SYSTEM_MEMORY) return D3DERR_INVALIDCALL;
    long x = 0, y = 0;
    if (rect) {
        // The rectangle must lie inside the surface and be non-empty: right and bottom are
        // exclusive.
        if (rect->left < 0 || rect->top < 0 || rect->right > long(width_) || rect->bottom > long(height_) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        x = rect->left;
        y = rect->top;
    }
    out->pitch = int(width_ * 4);
    // Points at the rectangle's top-left pixel. The pitch is still a full surface row, so writes
    // past the rectangle's width land in the same row.
    out->bits = memory_.data() + std::size_t(y) * width_ * 4 + std::size_t(x) * 4;
    return D3D_OK;
}

HRESULT GLSurface::UnlockRect() { return kind_ == SYSTEM_MEMORY ? D3D_OK : D3DERR_INVALIDCALL; }

} // namespace d9
