/*
 * Implements 2D textures in 32-bit BGRA or block-compressed formats. Level 0's texels live in
 * data_: Lock hands the caller a pointer into it, and each change grows one dirty rectangle.
 * Upload sends that rectangle to the GL texture on the GL thread, decoding blocks when the context
 * lacks S3TC. System-memory textures have no GL name and only feed UpdateFrom, which copies their
 * dirty region into a default-pool texture.
 */
#include "GLTexture.h"
#include <algorithm>
#include <cstring>
#include "../DxtDecoder.h"
#include "GLSurface.h"

namespace d9 {

namespace {

// Selects the GL compressed internal format for each block format. Any format not listed falls to
// the last case.
GLenum CompressedFormat(Format f)
{
    switch (f) {
    case FMT_DXT1: return 0x83F1; // COMPRESSED_RGBA_S3TC_DXT1: keeps the 1-bit alpha
    case FMT_DXT2:
    case FMT_DXT3: return 0x83F2;
    default: return 0x83F3;       // DXT4 and DXT5; premultiplication does not change sampling
    }
}

// Counts levels down to 1×1, halving each side and keeping it at least 1. For example, 256×64
// gives 9 levels.
unsigned FullChain(unsigned w, unsigned h)
{
    unsigned levels = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++levels;
    }
    return levels;
}

std::uint64_t LevelBytes(Format f, unsigned w, unsigned h)
{
    // Compressed levels count whole 4×4 blocks. For example, 10×6 becomes 3×2 blocks.
    if (IsCompressed(f)) return std::uint64_t((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(f);
    return std::uint64_t(w) * h * 4;
}

} // namespace

HRESULT GLTexture::Create(GLContext* context, unsigned width, unsigned height, unsigned levels, DWORD usage,
                          Format format, Pool pool, GLTexture** out)
{
    *out = nullptr;
    if (width == 0 || height == 0 || width > unsigned(context->MaxTextureSize()) ||
        height > unsigned(context->MaxTextureSize()))
        return D3DERR_INVALIDCALL;
    // Only the two 8-bit RGB formats and the compressed formats are accepted.
    if (format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8 && !IsCompressed(format)) return D3DERR_INVALIDCALL;
    if (IsCompressed(format) && (usage & USAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    const bool autogen = (usage & USAGE_AUTOGENMIPMAP) && !IsCompressed(format);
    const unsigned chain = FullChain(width, height);
    // A level count of 0, a count above the full chain, or automatic mipmap generation all mean
    // the full chain.
    if (levels == 0 || levels > chain || autogen) levels = chain;
    // Compressed textures always have exactly one level, so the loops below run once for them.
    if (IsCompressed(format)) levels = 1;
    std::uint64_t bytes = 0;
    for (unsigned l = 0, w = width, h = height; l < levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        bytes += LevelBytes(format, w, h);
    // System-memory textures are not charged against the context budget.
    if (pool != POOL_SYSTEMMEM && !context->Reserve(bytes)) return D3DERR_OUTOFVIDEOMEMORY;

    GLTexture* t = new GLTexture(context);
    t->width_ = width;
    t->height_ = height;
    t->levels_ = levels;
    t->usage_ = usage;
    t->format_ = format;
    t->pool_ = pool;
    t->bytes_ = pool != POOL_SYSTEMMEM ? bytes : 0;
    // Only level 0 is kept in memory and starts zeroed. Lower levels exist only on the GL side.
    t->data_.assign(static_cast<std::size_t>(LevelBytes(format, width, height)), 0);
    if (pool != POOL_SYSTEMMEM) {
        glGenTextures(1, &t->name_);
        context->Bindings().BindTextureForUpdate(t->name_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Without this an unmipped texture sampled with a mip filter reads black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
        // X8R8G8B8 has no stored alpha, so sampling reads alpha as one.
        if (format == FMT_X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        for (unsigned l = 0, w = width, h = height; l < levels;
             ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
            // Without S3TC support the zeroed blocks are decoded and stored as plain RGBA8.
            if (IsCompressed(format) && !context->HasS3tc()) {
                std::vector<unsigned char> decoded(std::size_t(w) * h * 4);
                DxtDecoder::Decode(format, t->data_.data(), t->Pitch(), t->data_.size(), w, h, decoded.data(),
                                   std::size_t(w) * 4);
                glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                             decoded.data());
            } else if (IsCompressed(format)) {
                std::vector<unsigned char> zero(static_cast<std::size_t>(LevelBytes(format, w, h)), 0);
                glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), CompressedFormat(format), GLsizei(w), GLsizei(h), 0,
                                       GLsizei(zero.size()), zero.data());
            } else {
                // Level 0 is filled from the zeroed data_. Lower levels are allocated with
                // undefined contents.
                glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                             l == 0 ? t->data_.data() : nullptr);
            }
        }
    }
    *out = t;
    return D3D_OK;
}

GLTexture::~GLTexture()
{
    if (name_) Context()->Bindings().DeleteTexture(name_);
    Context()->Free(bytes_);
}

unsigned GLTexture::Pitch() const
{
    // For compressed formats one pitch is one row of 4×4 blocks, not one row of pixels.
    return IsCompressed(format_) ? ((width_ + 3) / 4) * BlockBytes(format_) : width_ * 4;
}

std::size_t GLTexture::Offset(unsigned x, unsigned y) const
{
    // Compressed coordinates are rounded down to their block, so (5,6) addresses block (1,1).
    if (IsCompressed(format_)) return std::size_t(y / 4) * Pitch() + std::size_t(x / 4) * BlockBytes(format_);
    return std::size_t(y) * Pitch() + std::size_t(x) * 4;
}

HRESULT GLTexture::GetLevelDesc(unsigned level, SurfaceDesc* out)
{
    if (!out || level >= levels_) return D3DERR_INVALIDCALL;
    out->format = format_;
    out->usage = usage_;
    out->pool = pool_;
    out->multiSampleType = 0;
    out->width = std::max(1u, width_ >> level);
    out->height = std::max(1u, height_ >> level);
    return D3D_OK;
}

HRESULT GLTexture::LockRect(unsigned level, LockedRect* out, const Rect* rect, DWORD flags)
{
    // Only level 0 can be locked, and only one lock can be open at a time.
    if (!out || level != 0 || locked_) return D3DERR_INVALIDCALL;
    Rect r;
    r.right = long(width_);
    r.bottom = long(height_);
    if (rect) {
        r = *rect;
        if (r.left < 0 || r.top < 0 || r.right > long(width_) || r.bottom > long(height_) || r.left >= r.right ||
            r.top >= r.bottom)
            return D3DERR_INVALIDCALL;
        // A compressed lock must start on a block boundary.
        if (IsCompressed(format_) && ((r.left | r.top) & 3)) return D3DERR_INVALIDCALL;
    }
    // Default-pool textures can be locked only when they were created dynamic.
    if (pool_ == POOL_DEFAULT && !(usage_ & USAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    locked_ = true;
    lockedRect_ = r;
    out->pitch = int(Pitch());
    out->bits = data_.data() + Offset(unsigned(r.left), unsigned(r.top));
    // A read-only lock leaves the dirty rectangle unchanged.
    if (!(flags & LOCK_READONLY)) AddDirty(r);
    return D3D_OK;
}

HRESULT GLTexture::UnlockRect(unsigned level)
{
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // Outside the GL thread the texture stays dirty for a later Upload call.
    if (name_ && Context()->OnGLThread()) Upload();
    return D3D_OK;
}

// Keeps one bounding rectangle of all changes. For example, (0,0,4,4) and (8,8,12,12) give
// (0,0,12,12).
void GLTexture::AddDirty(const Rect& r)
{
    if (!dirty_) {
        dirtyRect_ = r;
        dirty_ = true;
        return;
    }
    dirtyRect_.left = std::min(dirtyRect_.left, r.left);
    dirtyRect_.top = std::min(dirtyRect_.top, r.top);
    dirtyRect_.right = std::max(dirtyRect_.right, r.right);
    dirtyRect_.bottom = std::max(dirtyRect_.bottom, r.bottom);
}

HRESULT GLTexture::AddDirtyRect(const Rect* rect)
{
    Rect r;
    r.right = long(width_);
    r.bottom = long(height_);
    // The given rectangle is clipped to the texture, not rejected; only an empty result fails.
    if (rect) {
        r.left = std::max(0l, rect->left);
        r.top = std::max(0l, rect->top);
        r.right = std::min(long(width_), rect->right);
        r.bottom = std::min(long(height_), rect->bottom);
        if (r.left >= r.right || r.top >= r.bottom) return D3DERR_INVALIDCALL;
    }
    AddDirty(r);
    return D3D_OK;
}

void GLTexture::Upload()
{
    // Waits while a lock is open, so a half-written region is never sent.
    if (!dirty_ || !name_ || locked_) return;
    dirty_ = false;
    Rect r = dirtyRect_;
    Context()->Bindings().BindTextureForUpdate(name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (IsCompressed(format_)) {
        // Whole blocks: extend the rectangle to the block grid, clamped to the level.
        r.left &= ~3l;
        r.top &= ~3l;
        r.right = std::min(long(width_), (r.right + 3) & ~3l);
        r.bottom = std::min(long(height_), (r.bottom + 3) & ~3l);
        const unsigned rows = unsigned((r.bottom - r.top + 3) / 4);
        const unsigned rowBytes = unsigned((r.right - r.left + 3) / 4) * BlockBytes(format_);
        const GLsizei w = GLsizei(r.right - r.left), h = GLsizei(r.bottom - r.top);
        if (Context()->HasS3tc()) {
            // Packs the block rows together, since the GL call reads them without gaps between
            // rows.
            std::vector<unsigned char> blocks(std::size_t(rows) * rowBytes);
            for (unsigned y = 0; y < rows; ++y)
                std::memcpy(blocks.data() + std::size_t(y) * rowBytes,
                            data_.data() + Offset(unsigned(r.left), unsigned(r.top) + y * 4), rowBytes);
            glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, GLint(r.left), GLint(r.top), w, h, CompressedFormat(format_),
                                      GLsizei(blocks.size()), blocks.data());
        } else {
            // The decoder reads straight from data_ using the full pitch, and writes tightly
            // packed BGRA of the rectangle's size.
            const std::size_t start = Offset(unsigned(r.left), unsigned(r.top));
            std::vector<unsigned char> decoded(std::size_t(w) * std::size_t(h) * 4);
            DxtDecoder::Decode(format_, data_.data() + start, Pitch(), data_.size() - start, unsigned(w), unsigned(h),
                               decoded.data(), std::size_t(w) * 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(r.left), GLint(r.top), w, h, GL_BGRA, GL_UNSIGNED_BYTE,
                            decoded.data());
        }
    } else {
        // The row length is the full texture width, so the sub-image is read in place from data_.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(width_));
        glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(r.left), GLint(r.top), GLsizei(r.right - r.left),
                        GLsizei(r.bottom - r.top), GL_BGRA, GL_UNSIGNED_BYTE,
                        data_.data() + Offset(unsigned(r.left), unsigned(r.top)));
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Lower levels are regenerated only for uncompressed textures that asked for automatic
        // mipmaps.
        if (levels_ > 1 && (usage_ & USAGE_AUTOGENMIPMAP)) glGenerateMipmap(GL_TEXTURE_2D);
    }
    // Restores the default unpack alignment that other uploads expect.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

HRESULT GLTexture::UpdateFrom(GLTexture* source)
{
    // The source must be a system-memory texture, the target a default-pool texture, and both the
    // same size and format.
    if (!source || source->pool_ != POOL_SYSTEMMEM || pool_ != POOL_DEFAULT || source->width_ != width_ ||
        source->height_ != height_ || source->format_ != format_)
        return D3DERR_INVALIDCALL;
    if (!source->dirty_) return D3D_OK;
    const Rect r = source->dirtyRect_;
    // The source counts as clean once its region is taken, even if the upload below is deferred.
    source->dirty_ = false;
    const long step = IsCompressed(format_) ? 4 : 1;
    // For example, uncompressed left 2, right 10 gives 8 pixels, which is 32 bytes. Compressed
    // right 6 rounds up to 2 blocks per row, and the loop steps one block row (4 pixel rows) at a
    // time.
    const std::size_t rowBytes = Offset(unsigned(r.right + step - 1), 0) - Offset(unsigned(r.left), 0);
    for (long y = r.top; y < r.bottom; y += step)
        std::memcpy(data_.data() + Offset(unsigned(r.left), unsigned(y)),
                    source->data_.data() + Offset(unsigned(r.left), unsigned(y)),
                    std::min(rowBytes, data_.size() - Offset(unsigned(r.left), unsigned(y))));
    AddDirty(r);
    if (Context()->OnGLThread()) Upload();
    return D3D_OK;
}

HRESULT GLTexture::GetSurfaceLevel(unsigned level, Surface** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Only level 0 has a surface, and a system-memory texture has no GL name, so it has none.
    if (level != 0 || !name_) return D3DERR_INVALIDCALL;
    *out = GLSurface::ForTexture(Context(), this);
    return D3D_OK;
}

} // namespace d9
