/*
 * A texture of the recording backend keeps one description and derives each mip level's size from
 * it by halving. Only level 0 has memory and can be locked. A lock must be followed by an unlock
 * before the next lock is allowed, and both are written to the log. GetSurfaceLevel returns a
 * fresh surface object each time, built from the level's description.
 */
#pragma once
// A texture of the recording backend: level 0 lives in CPU memory.
#include <vector>
#include "../D9Texture.h"
#include "FakeSurface.h"

namespace d9 {

class FakeTexture : public FakeObject<Texture> {
public:
    // memory_ is declared after desc_, so desc_ is already set when Pitch() and Rows() run here. A
    // 256x256 uncompressed texture gets 1024 * 256 bytes.
    FakeTexture(std::shared_ptr<FakeScript> script, const SurfaceDesc& desc, unsigned levels, std::uint64_t bytes)
        : FakeObject(std::move(script), bytes), desc_(desc), levels_(levels), memory_(std::size_t(Pitch()) * Rows())
    {
    }

    unsigned GetLevelCount() override { return levels_; }
    HRESULT GetLevelDesc(unsigned level, SurfaceDesc* out) override
    {
        if (!out || level >= levels_) return D3DERR_INVALIDCALL;
        *out = desc_;
        // Halves per level but never drops below 1: a 256-wide texture is 1 wide at level 8 and
        // still 1 at level 9.
        out->width = desc_.width >> level ? desc_.width >> level : 1;
        out->height = desc_.height >> level ? desc_.height >> level : 1;
        return D3D_OK;
    }
    HRESULT LockRect(unsigned level, LockedRect* out, const Rect*, DWORD) override
    {
        if (!out || level != 0 || locked_) return D3DERR_INVALIDCALL;
        // A default-pool texture locks only when created dynamic; managed and system-memory
        // textures always can.
        if (desc_.pool == POOL_DEFAULT && !(desc_.usage & USAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
        locked_ = true;
        out->pitch = int(Pitch());
        out->bits = memory_.data();
        Script().Log("LockRect");
        return D3D_OK;
    }
    HRESULT UnlockRect(unsigned level) override
    {
        if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
        locked_ = false;
        Script().Log("UnlockRect");
        return D3D_OK;
    }
    HRESULT AddDirtyRect(const Rect*) override { return D3D_OK; }
    HRESULT GetSurfaceLevel(unsigned level, Surface** out) override
    {
        if (!out || level >= levels_) return D3DERR_INVALIDCALL;
        SurfaceDesc desc;
        GetLevelDesc(level, &desc);
        *out = new FakeSurface(SharedScript(), desc, 0);
        return D3D_OK;
    }
    const SurfaceDesc& Desc() const { return desc_; }

private:
    unsigned Pitch() const
    {
        // Compressed rows cover blocks of four pixels, rounded up, so a width of 10 gives 3 blocks
        // times the format's block size.
        if (IsCompressed(desc_.format)) return ((desc_.width + 3) / 4) * BlockBytes(desc_.format);
        return desc_.width * 4;
    }
    unsigned Rows() const { return IsCompressed(desc_.format) ? (desc_.height + 3) / 4 : desc_.height; }

    SurfaceDesc desc_;
    unsigned levels_;
    std::vector<unsigned char> memory_;
    bool locked_ = false;
};

} // namespace d9
