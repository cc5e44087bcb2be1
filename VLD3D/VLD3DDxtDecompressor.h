#pragma once
#include "vlx/IVLDxtDecompressor.h"

namespace vlx {

// Expands block-compressed images for hosts whose device cannot sample them,
// and for the masks of sprite packs; the module object answers it.
class VLD3DDxtDecompressor : public IVLDxtDecompressor {
public:
    int QueryInterface(const u64* id, void** out) override;
    // 0, or 1 when the format is no DXT format or a size is not positive.
    int Decompress(const void* source, u32* dest, const s32* size, s32 format) override;
};

} // namespace vlx
