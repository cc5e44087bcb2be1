/*
 * Serves the module's interface query for the DXT decompressor and expands DXT1 to DXT5 images
 * into 32-bit pixels. Decompress checks its arguments, maps the engine format to the decoder's
 * format and works out the source block layout from the image size, then the d9 decoder writes
 * rows of width*4 bytes.
 */
#include "VLD3DDxtDecompressor.h"
#include "platform/d9/DxtDecoder.h"
#include "vlx/VLTextureDesc.h"

namespace vlx {

int VLD3DDxtDecompressor::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLDxtDecompressor>(id, out, this)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

// The decoder writes bytes B, G, R, A: the words 0xAARRGGBB of a
// little-endian processor.
int VLD3DDxtDecompressor::Decompress(const void* source, u32* dest, const s32* size, s32 format)
{
    if (!source || !dest || !size || size[0] <= 0 || size[1] <= 0) return 1;
    static const d9::Format kFormats[] = {d9::FMT_DXT1, d9::FMT_DXT2, d9::FMT_DXT3, d9::FMT_DXT4, d9::FMT_DXT5};
    if (format < VL_TEXTURE_DXT1 || format > VL_TEXTURE_DXT5) return 1;
    const d9::Format f = kFormats[format - VL_TEXTURE_DXT1];
    const unsigned width = static_cast<unsigned>(size[0]), height = static_cast<unsigned>(size[1]);
    // Each block covers 4x4 pixels, so partial edges round up: a 10-pixel-wide DXT1 image has 3
    // blocks of 8 bytes, a 24-byte block row.
    const std::size_t blockPitch = std::size_t((width + 3) / 4) * d9::BlockBytes(f);
    const std::size_t blocksSize = blockPitch * ((height + 3) / 4);
    return d9::DxtDecoder::Decode(f, static_cast<const unsigned char*>(source), blockPitch, blocksSize, width, height,
                                  reinterpret_cast<unsigned char*>(dest), std::size_t(width) * 4)
               ? 0
               : 1;
}

} // namespace vlx
