/*
 * Declares the surface object and its three constructors. CreateBuffer makes a renderbuffer,
 * ForTexture wraps level 0 of a texture, and InMemory makes a processor-side buffer. Each surface
 * is tagged with its Kind, which GetDesc and the locking methods use to decide what to report and
 * allow.
 */
#pragma once
#include <vector>
#include "../D9Surface.h"
#include "GLRefCounted.h"

namespace d9 {

class GLTexture;

// A surface: a colour or depth-stencil renderbuffer, level 0 of a texture, or
// processor memory (system-memory surfaces).
class GLSurface : public GLRefCounted<Surface> {
public:
    enum Kind { COLOUR_BUFFER, DEPTH_BUFFER, TEXTURE_LEVEL, SYSTEM_MEMORY };

    static HRESULT CreateBuffer(GLContext* context, Kind kind, unsigned width, unsigned height, Format format,
                                MultiSampleType samples, GLSurface** out);
    static GLSurface* ForTexture(GLContext* context, GLTexture* texture);
    static GLSurface* InMemory(GLContext* context, unsigned width, unsigned height, Format format);

    HRESULT GetDesc(SurfaceDesc* out) override;
    HRESULT LockRect(LockedRect* out, const Rect* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind GetKind() const { return kind_; }
    GLuint Renderbuffer() const { return renderbuffer_; }
    GLTexture* Texture() const { return texture_; }
    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }
    unsigned Samples() const { return samples_; }
    Format GetFormat() const { return format_; }
    unsigned char* Memory() { return memory_.data(); }
    // Re-allocates a renderbuffer at a new size and sample count (device reset).
    bool Resize(unsigned width, unsigned height, unsigned samples);

private:
    // Private, so surfaces come only from the three static constructors.
    GLSurface(GLContext* context) : GLRefCounted(context) {}
    ~GLSurface() override;

    // The default kind is system memory; each constructor sets the real kind.
    Kind kind_ = SYSTEM_MEMORY;
    // A renderbuffer name exists only for COLOUR_BUFFER and DEPTH_BUFFER surfaces and is 0
    // otherwise.
    GLuint renderbuffer_ = 0;
    // A counted reference taken in ForTexture and released in the destructor.
    GLTexture* texture_ = nullptr;
    unsigned width_ = 0, height_ = 0, samples_ = 0;
    Format format_ = FMT_UNKNOWN;
    // Used only by system-memory surfaces: width × height × 4 bytes.
    std::vector<unsigned char> memory_;
    // Bytes charged to the context's budget. The destructor always passes this amount to Free,
    // including 0.
    std::uint64_t bytes_ = 0;
};

} // namespace d9
