#pragma once
#include <vector>
#include "../D9Texture.h"
#include "GLRefCounted.h"

namespace d9 {

// A texture: GL_TEXTURE_2D plus a processor copy of level 0 that locks write
// into; the dirty part is uploaded on the GL thread. System-memory textures
// have no GL texture.
class GLTexture : public GLRefCounted<Texture> {
public:
    static HRESULT Create(GLContext* context, unsigned width, unsigned height, unsigned levels, DWORD usage,
                          Format format, Pool pool, GLTexture** out);

    unsigned GetLevelCount() override { return levels_; }
    HRESULT GetLevelDesc(unsigned level, SurfaceDesc* out) override;
    HRESULT LockRect(unsigned level, LockedRect* out, const Rect* rect, DWORD flags) override;
    HRESULT UnlockRect(unsigned level) override;
    HRESULT AddDirtyRect(const Rect* rect) override;
    HRESULT GetSurfaceLevel(unsigned level, Surface** out) override;

    GLuint Name() const { return name_; }
    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }
    Format GetFormat() const { return format_; }
    Pool GetPool() const { return pool_; }
    // Uploads what is dirty; only on the GL thread.
    void Upload();
    // Copies the dirty part of a system-memory texture of the same size in.
    HRESULT UpdateFrom(GLTexture* source);

private:
    GLTexture(GLContext* context) : GLRefCounted(context) {}
    ~GLTexture() override;
    unsigned Pitch() const;
    std::size_t Offset(unsigned x, unsigned y) const;
    void AddDirty(const Rect& r);

    GLuint name_ = 0;
    unsigned width_ = 0, height_ = 0, levels_ = 1;
    DWORD usage_ = 0;
    Format format_ = FMT_A8R8G8B8;
    Pool pool_ = POOL_DEFAULT;
    std::vector<unsigned char> data_;
    bool locked_ = false;
    Rect lockedRect_;
    bool dirty_ = false;
    Rect dirtyRect_;
    std::uint64_t bytes_ = 0;
};

} // namespace d9
