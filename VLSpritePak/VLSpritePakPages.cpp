// The page textures of a sprite pack and the masks built from their alpha.
#include <cstring>
#include <memory>
#include <vector>
#include "VLSpritePakInterface.h"
#include "VLSpritePakReader.h"
#include "vlx/IVLDxtDecompressor.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/VLTextureDesc.h"

namespace vlx {

namespace {

// Copies a page's blocks into its locked texture, one row of blocks at the
// texture's pitch; the rows the file does not hold stay as they are.
void Upload(IVLTexture* texture, const std::vector<u8>& blocks, u64 rowBytes)
{
    void* bits = nullptr;
    int pitch = 0;
    if (texture->Lock(nullptr, &bits, &pitch) != 0 || !bits) return;
    if (pitch >= 0 && static_cast<u64>(pitch) >= rowBytes && rowBytes > 0) {
        for (u64 row = 0; row * rowBytes < blocks.size(); ++row) {
            const u64 count = blocks.size() - row * rowBytes < rowBytes ? blocks.size() - row * rowBytes : rowBytes;
            std::memcpy(static_cast<u8*>(bits) + row * static_cast<u64>(pitch), blocks.data() + row * rowBytes, count);
        }
    }
    texture->Unlock();
}

} // namespace

std::shared_ptr<VLSpritePakPageSet> VLSpritePakInterface::LoadPages(const VLSpritePakRecord& pack)
{
    const VLSpritePakHeader& header = pack.header;
    std::shared_ptr<VLSpritePakPageSet> set = std::make_shared<VLSpritePakPageSet>(header.pageCount, maskKind_);
    const s32 format = VLSpritePakReader::TextureFormat(header);
    // Asked for here, not kept: the graphic device module is closed when it
    // fails its device, after this module's first stage.
    IVLGraphicDevice2D* device = QueryInterfaceT<IVLGraphicDevice2D>(core_);
    for (u32 page = 0; page < header.pageCount; ++page) {
        VLTextureDesc desc;
        desc.width = static_cast<s32>(header.WidthOf(page));
        desc.height = static_cast<s32>(header.HeightOf(page));
        desc.format = format;
        IVLTexture* texture = nullptr;
        if (!device || device->CreateTexture(&desc, &texture) != VL_OK || !texture) return nullptr;
        set->SetPage(page, texture);
    }
    VLFileHandle handle = nullptr;
    if (!below_ || below_->Open(pack.path, VL_FILE_READ, &handle) != VL_OK || !handle) return nullptr;
    u32 fileSize = 0;
    below_->GetSize(handle, &fileSize);
    std::vector<u8> table(4 * static_cast<std::size_t>(header.pageCount));
    u32 got = 0;
    below_->Seek(handle, static_cast<s32>(pack.pageTableOffset), 0);
    if (!table.empty() && (below_->Read(handle, table.data(), static_cast<u32>(table.size()), &got) != VL_OK ||
                           got != table.size())) {
        below_->Close(handle);
        return nullptr;
    }
    auto offsetOf = [&](u32 page) {
        const u8* p = &table[4 * static_cast<std::size_t>(page)];
        return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    };
    const bool dxt1 = format == VL_TEXTURE_DXT1;
    for (u32 page = 0; page < header.pageCount; ++page) {
        const u32 start = offsetOf(page);
        u64 end = page + 1 < header.pageCount ? offsetOf(page + 1) : fileSize;
        if (end > fileSize) end = fileSize;
        // A page never takes more than its blocks: a larger span in the table
        // would run past the texture.
        u64 count = end > start ? end - start : 0;
        const u64 blockBytes = VLSpritePakReader::PageBytes(header, page);
        if (count > blockBytes) count = blockBytes;
        std::vector<u8> blocks(static_cast<std::size_t>(count));
        below_->Seek(handle, static_cast<s32>(start), 0);
        if (count > 0 && (below_->Read(handle, blocks.data(), static_cast<u32>(count), &got) != VL_OK || got != count))
            blocks.resize(got);
        const u64 rowBytes = (u64(header.WidthOf(page)) + 3) / 4 * (dxt1 ? 8 : 16);
        Upload(set->Page(page), blocks, rowBytes);
        if (maskKind_ > 0) BuildMask(*set, header, page, blocks);
    }
    below_->Close(handle);
    return set;
}

void VLSpritePakInterface::BuildMask(VLSpritePakPageSet& set, const VLSpritePakHeader& header, u32 page,
                                     const std::vector<u8>& blocks)
{
    IVLDxtDecompressor* decompressor = QueryInterfaceT<IVLDxtDecompressor>(core_);
    if (!decompressor) return;
    const u64 width = header.WidthOf(page);
    const u64 height = header.HeightOf(page);
    const u64 pixels = width * height;
    if (pixels == 0) return;
    // The decompressor reads a whole page of blocks: a page the file cut short is padded.
    std::vector<u8> source(blocks);
    source.resize(static_cast<std::size_t>(VLSpritePakReader::PageBytes(header, page)), 0);
    std::vector<u32> decoded(static_cast<std::size_t>(pixels));
    const s32 size[2] = {static_cast<s32>(width), static_cast<s32>(height)};
    if (decompressor->Decompress(source.data(), decoded.data(), size, VLSpritePakReader::TextureFormat(header)) != 0)
        return;
    std::vector<u8>& mask = set.MaskOf(page);
    if (maskKind_ == 1) {
        // One byte for every started group of eight pixels.
        mask.assign(static_cast<std::size_t>((pixels + 7) / 8), 0);
        for (u64 i = 0; i < pixels; ++i)
            if ((decoded[i] >> 24) >= threshold_) mask[i / 8] = static_cast<u8>(mask[i / 8] | 1u << (i % 8));
    } else if (maskKind_ == 2) {
        mask.resize(static_cast<std::size_t>(pixels));
        for (u64 i = 0; i < pixels; ++i) mask[i] = static_cast<u8>(decoded[i] >> 24);
    } else {
        mask.resize(static_cast<std::size_t>(pixels * 4));
        std::memcpy(mask.data(), decoded.data(), mask.size());
    }
}

} // namespace vlx
