#include "VLResourceTextureProducer.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "VLResourceTexture.h"
#include "core/HostCore.h"
#include "vlx/IVLDxtDecompressor.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLImageReader.h"
#include "vlx/IVLLog.h"

namespace vlx {

namespace {

bool IsCompressed(u32 format) { return format >= VL_TEXTURE_DXT1 && format <= VL_TEXTURE_DXT5; }

// The bytes of one row as the device locks it: pixels, or 4 x 4 blocks.
u64 RowBytes(u32 format, u64 width)
{
    if (!IsCompressed(format)) return width * 4;
    return (width + 3) / 4 * (format == VL_TEXTURE_DXT1 ? 8 : 16);
}

u64 RowCount(u32 format, u64 height) { return IsCompressed(format) ? (height + 3) / 4 : height; }

// Copies rows top first into level 0 of the texture at its pitch; 1 when it
// cannot be locked or its rows are shorter than the image's.
int Upload(IVLTexture* texture, const u8* data, u64 rowBytes, u64 rows)
{
    void* bits = nullptr;
    int pitch = 0;
    if (!texture || texture->Lock(nullptr, &bits, &pitch) != 0 || !bits) return 1;
    if (pitch < 0 || static_cast<u64>(pitch) < rowBytes) {
        texture->Unlock();
        return 1;
    }
    for (u64 y = 0; y < rows; ++y) std::memcpy(static_cast<u8*>(bits) + y * pitch, data + y * rowBytes, rowBytes);
    texture->Unlock();
    return 0;
}

// Bottom-up rows become top-down in place.
void FlipRows(std::vector<u8>* pixels, u64 rowBytes, u64 rows)
{
    for (u64 top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels->begin() + top * rowBytes, pixels->begin() + (top + 1) * rowBytes,
                         pixels->begin() + bottom * rowBytes);
}

// Without a device the answer is no: the decompressor, when there is one, decides.
bool DeviceSamplesDxt()
{
    IVLGraphicDevice3D* device = HostQuery<IVLGraphicDevice3D>();
    return device && (device->GetCapabilities() & VL_CAPS_DXT) != 0;
}

} // namespace

bool VLResourceTextureProducer::NeedsReload(IVLResource* cached)
{
    const VLResourceTexture* texture = dynamic_cast<VLResourceTexture*>(cached);
    return texture && texture->RequestedHitDataMode() < settings_.hitDataMode;
}

// A packed sprite: a rectangle of a page texture the sprite pack keeps.
int VLResourceTextureProducer::ProduceSprite(const std::string& path, IVLSpritePak* pak, IVLResource** res, u32* size)
{
    *size = 0;
    pak->SetTarget(settings_.hitDataMode, static_cast<u32>(settings_.alphaThreshold));
    VLReaderHandle handle = nullptr;
    const int opened = pak->Open(path, &handle);
    if (opened != 0) return opened;
    IVLTexture* page = nullptr;
    VLRect rect = {};
    bool hasAlpha = false;
    if (pak->GetSpriteInfo(handle, &page, &rect, &hasAlpha) != 0 || !page) {
        pak->Close(handle);
        return 1;
    }
    VLResourceTexture* texture = *res ? dynamic_cast<VLResourceTexture*>(*res) : new VLResourceTexture();
    if (!texture) {
        pak->Close(handle);
        return 1;
    }
    texture->SetHitDataRequest(settings_.hitDataMode, settings_.alphaThreshold);
    texture->BindSpritePage(path, pak, handle, page, rect, hasAlpha, settings_.hitDataMode);
    *res = texture;
    return 0;
}

int VLResourceTextureProducer::Produce(const std::string& path, IVLResourceReader* reader, IVLResource** res,
                                       bool* managed, u32* size)
{
    *managed = true;
    if (IVLSpritePak* pak = QueryInterfaceT<IVLSpritePak>(reader)) return ProduceSprite(path, pak, res, size);
    IVLImageReader* image = QueryInterfaceT<IVLImageReader>(reader);
    if (!image) return 1;
    VLReaderHandle handle = nullptr;
    const int opened = image->Open(path, &handle);
    if (opened != 0) {
        if (IVLLog* log = HostQuery<IVLLog>()) log->Write(("Unable to open " + path).c_str(), VL_LOG_ERROR, 0);
        return opened;
    }

    // A negative height (the word read as signed) stands for rows stored bottom first.
    VLImageInfo info;
    const bool described = image->GetImageInfo(handle, &info) == 0;
    const s32 signedHeight = static_cast<s32>(info.height);
    const u64 width = info.width;
    const u64 height = static_cast<u64>(signedHeight < 0 ? -static_cast<s64>(signedHeight) : signedHeight);
    u32 format = IsCompressed(info.format) ? info.format : u32(VL_TEXTURE_ARGB);
    u64 rowBytes = RowBytes(format, width);
    u64 rows = RowCount(format, height);
    // The reader's byte count must be exactly the image's, so that neither
    // the read nor the copy can run past a buffer.
    if (!described || width == 0 || height == 0 || info.byteSize != rowBytes * rows) {
        image->Close(handle);
        return 1;
    }
    std::vector<u8> data(static_cast<std::size_t>(info.byteSize));
    const int read = image->Read(handle, data.data(), info.byteSize);
    image->Close(handle);
    if (read != 0) return read;
    if (signedHeight < 0 && !IsCompressed(format)) FlipRows(&data, rowBytes, rows);
    if (IsCompressed(format) && !DeviceSamplesDxt()) {
        if (IVLDxtDecompressor* decompressor = HostQuery<IVLDxtDecompressor>()) {
            std::vector<u8> pixels(static_cast<std::size_t>(width * height * 4));
            const s32 size[2] = {static_cast<s32>(width), static_cast<s32>(height)};
            if (decompressor->Decompress(data.data(), reinterpret_cast<u32*>(pixels.data()), size,
                                         static_cast<s32>(format)) != 0)
                return 1;
            data.swap(pixels);
            format = VL_TEXTURE_ARGB;
            rowBytes = RowBytes(format, width);
            rows = RowCount(format, height);
        }
    }

    VLResourceTexture* texture = nullptr;
    VLTextureDesc desc = settings_.desc;
    if (*res) {
        texture = dynamic_cast<VLResourceTexture*>(*res);
        if (!texture) return 1;
        if (texture->DeviceTexture()) return KeepMorePixels(texture, data, width, height, format, size);
        desc = *texture->GetDesc();
    } else {
        texture = new VLResourceTexture();
    }
    desc.width = static_cast<s32>(width);
    desc.height = static_cast<s32>(height);
    desc.format = static_cast<s32>(format);

    int result = texture->CreateDeviceTexture(path, desc);
    if (result == 0) result = Upload(texture->DeviceTexture(), data.data(), rowBytes, rows);
    if (result != 0) {
        if (!*res) texture->Release();
        return result;
    }
    texture->SetHasAlpha(info.hasAlpha);
    TakeHitDataRequest(texture, !*res);
    // Compressed pixels cannot be tested for hits: they keep none.
    if (!IsCompressed(format))
        *size = texture->BuildHitData(data.data(), static_cast<s32>(width), static_cast<s32>(height));
    *res = texture;
    return 0;
}

// A texture loaded again keeps its request unless this load asks for a larger kind.
void VLResourceTextureProducer::TakeHitDataRequest(VLResourceTexture* texture, bool isNew) const
{
    if (isNew || texture->RequestedHitDataMode() < settings_.hitDataMode)
        texture->SetHitDataRequest(settings_.hitDataMode, settings_.alphaThreshold);
}

// The file's pixels of a texture still on the device give only its hit data:
// the device texture, and whatever a unit wrote into it, stays. A file whose
// image no longer matches the texture leaves it as it is.
int VLResourceTextureProducer::KeepMorePixels(VLResourceTexture* texture, const std::vector<u8>& pixels, u64 width,
                                              u64 height, u32 format, u32* size) const
{
    const VLTextureDesc* desc = texture->GetDesc();
    if (u64(desc->width) != width || u64(desc->height) != height || desc->format != static_cast<s32>(format)) return 1;
    TakeHitDataRequest(texture, false);
    if (!IsCompressed(format))
        *size = texture->BuildHitData(pixels.data(), static_cast<s32>(width), static_cast<s32>(height));
    return 0;
}

} // namespace vlx
