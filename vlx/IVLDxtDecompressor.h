#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// Expands block-compressed texture data into 32-bit pixels. Asked of the core
// by the texture producer and the sprite-pack module; when nobody answers,
// compressed data stays compressed and no masks are built from it.
class IVLDxtDecompressor : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLDxtDecompressor;

    // source: the blocks of a width x height image of format 1, 3 or 5
    // (VLTextureFormat); dest: width x height pixels 0xAARRGGBB, rows top first.
    virtual int Decompress(const void* source, u32* dest, const s32* size, s32 format) = 0;

protected:
    ~IVLDxtDecompressor() = default;
};

} // namespace vlx
