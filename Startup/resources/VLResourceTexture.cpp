/*
 * Keeps one texture resource: either a device texture it owns or a borrowed page of a sprite pack,
 * plus pixels kept for hit tests. Getting the texture or hit data reports a use to the cache,
 * which may reload or restore a freed texture first. CreateDeviceTexture and BindSpritePage each
 * unload before taking new contents.
 */
#include "VLResourceTexture.h"
#include <cstring>
#include "VLResources.h"
#include "core/HostCore.h"
#include "vlx/IVLGraphicDevice2D.h"

namespace vlx {

namespace {

void MarkUsed(IVLResource* resource)
{
    if (VLResources* resources = VLResources::Instance()) resources->UseResource(resource);
}

bool IsCompressed(s32 format) { return format >= VL_TEXTURE_DXT1 && format <= VL_TEXTURE_DXT5; }

} // namespace

VLResourceTexture::~VLResourceTexture()
{
    // The hook sees the texture before its device texture and hit data go.
    if (s_deleteHook) s_deleteHook(this);
    Unload();
}

int VLResourceTexture::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLResourceTexture::Release()
{
    if (--count_ > 0) return count_;
    // The cache forgets the entry first, while the address is still valid.
    if (VLResources* resources = VLResources::Instance()) resources->ReleaseResource(this);
    delete this;
    return 0;
}

int VLResourceTexture::Unload()
{
    if (pak_) {
        // The page belongs to the pack: only the handle is given back.
        pak_->Close(packHandle_);
        pak_ = nullptr;
        packHandle_ = nullptr;
        packMask_ = nullptr;
        // texture_ was the pack's page, so clearing it keeps the release below from touching it.
        texture_ = nullptr;
    }
    if (texture_) {
        texture_->Release();
        texture_ = nullptr;
    }
    // Swapping with an empty vector gives back the capacity, which clear would keep.
    std::vector<u8>().swap(hitData_);
    hitRowLength_ = 0;
    hitDataMode_ = VL_HIT_DATA_NONE;
    return 0;
}

int VLResourceTexture::Restore()
{
    restored_ = true;
    const std::string name = name_;
    const VLTextureDesc desc = desc_;
    return CreateDeviceTexture(name, desc);
}

bool VLResourceTexture::TakeRestoredFlag()
{
    const bool restored = restored_;
    restored_ = false;
    return restored;
}

IVLTexture* VLResourceTexture::GetTexture()
{
    // UseResource reloads a managed texture the cache freed, so texture_ is read only afterwards.
    MarkUsed(this);
    return texture_;
}

int VLResourceTexture::GetHitData(const u8** data, s32* rowLength)
{
    MarkUsed(this);
    *data = packMask_ ? packMask_ : hitData_.empty() ? nullptr : hitData_.data();
    *rowLength = hitRowLength_;
    return 0;
}

int VLResourceTexture::Clear()
{
    if (!texture_) return 1;
    void* bits = nullptr;
    int pitch = 0;
    if (texture_->Lock(nullptr, &bits, &pitch) != 0 || !bits) return 1;
    // A compressed texture is locked as rows of 4 x 4 blocks, not of pixels.
    std::size_t rows = static_cast<std::size_t>(desc_.height);
    std::size_t rowBytes = static_cast<std::size_t>(desc_.width) * 4;
    // A DXT1 texture of 10 x 10 clears 3 rows of (10 + 3) / 4 x 8 = 24 bytes. A pixel format
    // clears width x 4 bytes per row.
    if (IsCompressed(desc_.format)) {
        rows = (rows + 3) / 4;
        rowBytes = (static_cast<std::size_t>(desc_.width) + 3) / 4 * (desc_.format == VL_TEXTURE_DXT1 ? 8 : 16);
    }
    for (std::size_t y = 0; y < rows; ++y) std::memset(static_cast<u8*>(bits) + y * pitch, 0, rowBytes);
    texture_->Unlock();
    return 0;
}

int VLResourceTexture::CreateDeviceTexture(const std::string& name, const VLTextureDesc& desc)
{
    Unload();
    desc_ = desc;
    name_ = name;
    managed_ = !name_.empty();
    IVLGraphicDevice2D* device = HostQuery<IVLGraphicDevice2D>();
    if (!device) return 1;
    // The device writes the new texture into texture_. desc_ is kept even when this fails, so
    // Restore can try again.
    return device->CreateTexture(&desc_, &texture_);
}

void VLResourceTexture::BindSpritePage(const std::string& name, IVLSpritePak* pak, VLReaderHandle handle,
                                       IVLTexture* page, const VLRect& rect, bool hasAlpha, s32 hitDataMode)
{
    Unload();
    name_ = name;
    managed_ = true;
    pak_ = pak;
    packHandle_ = handle;
    texture_ = page;
    region_ = rect;
    hasAlpha_ = hasAlpha;
    desc_ = VLTextureDesc();
    desc_.width = rect.right - rect.left;
    desc_.height = rect.bottom - rect.top;
    s32 pitch = 0;
    // Without the pack's mask the sprite keeps no hit data.
    if (pak->GetPixels(handle, &packMask_, &pitch) != 0) packMask_ = nullptr;
    hitDataMode_ = packMask_ ? hitDataMode : VL_HIT_DATA_NONE;
    hitRowLength_ = packMask_ ? pitch : 0;
}

u32 VLResourceTexture::BuildHitData(const u8* pixels, s32 width, s32 height)
{
    // Unload resets the kept mode to none, so after a reload the data is built again unless none
    // is requested.
    if (requestedMode_ == hitDataMode_) return static_cast<u32>(hitData_.size());
    std::vector<u8>().swap(hitData_);
    hitDataMode_ = VL_HIT_DATA_NONE;
    hitRowLength_ = width;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (requestedMode_ == VL_HIT_DATA_PIXELS) {
        hitData_.assign(pixels, pixels + count * 4);
    } else if (hasAlpha_ && requestedMode_ == VL_HIT_DATA_BITS) {
        // Bit i & 7 of byte i >> 3 holds pixel i, so 16 pixels take (16 + 1 + 7) / 8 = 3 bytes.
        hitData_.assign((count + 1 + 7) / 8, 0);
        for (std::size_t i = 0; i < count; ++i)
            if (pixels[i * 4 + 3] >= alphaThreshold_) hitData_[i >> 3] |= static_cast<u8>(1u << (i & 7));
    } else if (hasAlpha_ && requestedMode_ == VL_HIT_DATA_ALPHA) {
        hitData_.resize(count);
        for (std::size_t i = 0; i < count; ++i) hitData_[i] = pixels[i * 4 + 3];
    } else {
        // Alpha-based modes on an image without alpha, and the none mode, keep nothing and leave
        // the mode none.
        return 0;
    }
    hitDataMode_ = requestedMode_;
    return static_cast<u32>(hitData_.size());
}

} // namespace vlx
