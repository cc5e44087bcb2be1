// Textures and render targets.
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DTexture.h"
#include "vlx/IVLResourceTexture.h"

namespace vlx {

namespace {

// True for nonzero powers of two: 256 & 255 is 0, while 384 & 383 is 256; 0 is excluded
// explicitly.
bool PowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

} // namespace

d9::Format VLD3D::TextureFormat(s32 format) const
{
    switch (format) {
    case VL_TEXTURE_DXT1: return d9::FMT_DXT1;
    case VL_TEXTURE_DXT2: return d9::FMT_DXT2;
    case VL_TEXTURE_DXT3: return d9::FMT_DXT3;
    case VL_TEXTURE_DXT4: return d9::FMT_DXT4;
    case VL_TEXTURE_DXT5: return d9::FMT_DXT5;
    // Any format not listed, including unknown values, becomes 32-bit A8R8G8B8.
    default: return d9::FMT_A8R8G8B8;
    }
}

d9::Texture* VLD3D::CreateDeviceTexture(unsigned width, unsigned height, d9::DWORD usage, d9::Format format,
                                        d9::Pool pool, bool mipmaps, u32* countedBytes)
{
    unsigned levels = 1;
    // Generated mipmaps are used only when both sides are powers of two; levels 0 then asks for
    // the full chain, otherwise one level is made.
    if (mipmaps && PowerOfTwo(width) && PowerOfTwo(height)) {
        usage |= d9::USAGE_AUTOGENMIPMAP;
        levels = 0;
    }
    // Only static textures outside system memory are counted against video memory.
    const bool counted = !(usage & d9::USAGE_DYNAMIC) && pool != d9::POOL_SYSTEMMEM;
    u32 estimate = 0;
    if (counted) {
        // The estimate is 4 bytes per pixel, half again for mipmaps, then an eighth for DXT1 or a
        // quarter for other compressed formats. A 256 x 256 DXT5 with mipmaps gives 262144 * 3 / 2
        // / 4 = 98304 bytes. The 64-bit product keeps large sides from overflowing.
        std::uint64_t bytes = std::uint64_t(width) * height * 4;
        if (mipmaps) bytes = bytes * 3 / 2;
        if (format == d9::FMT_DXT1) bytes /= 8;
        else if (d9::IsCompressed(format)) bytes /= 4;
        estimate = u32(bytes);
    }
    d9::Texture* texture = nullptr;
    // Out of video memory on the first try makes the host free texture resources and try once
    // more. Any other result, or the second try, ends the loop, with texture null on failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (counted) EnsureVideoMemory(estimate);
        const d9::HRESULT hr = device_->CreateTexture(width, height, levels, usage, format, pool, &texture);
        if (hr != d9::D3DERR_OUTOFVIDEOMEMORY || attempt == 1) {
            if (d9::Failed(hr)) texture = nullptr;
            break;
        }
        host_->FreeTextureResources();
    }
    // The estimate is reported only when a texture was made, 0 otherwise.
    if (countedBytes) *countedBytes = texture ? estimate : 0;
    return texture;
}

d9::Surface* VLD3D::CreateDepthSurface(unsigned width, unsigned height)
{
    d9::Surface* surface = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Depth surfaces are estimated at 4 bytes per pixel and retried the same way as textures.
        EnsureVideoMemory(u32(std::uint64_t(width) * height * 4));
        const d9::HRESULT hr = device_->CreateDepthStencilSurface(width, height, depthFormat_, pp_.multiSampleType,
                                                                  pp_.multiSampleQuality, true, &surface);
        if (hr != d9::D3DERR_OUTOFVIDEOMEMORY || attempt == 1) {
            if (d9::Failed(hr)) surface = nullptr;
            break;
        }
        host_->FreeTextureResources();
    }
    return surface;
}

int VLD3D::CreateTexture(const VLTextureDesc* desc, IVLTexture** out)
{
    if (!out) return 1;
    *out = nullptr;
    if (!desc || !device_) return 1;
    VLD3DDeviceLock guard(lock_);
    // Oversized sides return 1 without a log entry.
    if (desc->width > kMaxTextureSide || desc->height > kMaxTextureSide) return 1;
    // A texture of no size is refused as the driver would refuse it, before a
    // negative side turns into a huge unsigned one.
    if (desc->width <= 0 || desc->height <= 0) {
        LogError("Can't create texture", 0);
        return 1;
    }
    VLD3DTexture* texture = new VLD3DTexture(desc->width, desc->height);
    const d9::Format format = TextureFormat(desc->format);
    d9::DWORD usage = 0;
    d9::Pool pool = d9::POOL_DEFAULT;
    // Dynamic textures use dynamic usage when the device supports it and the managed pool when it
    // doesn't.
    if (desc->dynamic) {
        if (d3dCaps_.caps2 & d9::CAPS2_DYNAMICTEXTURES) usage = d9::USAGE_DYNAMIC;
        else pool = d9::POOL_MANAGED;
    }
    if (desc->renderTarget) usage |= d9::USAGE_RENDERTARGET;
    u32 counted = 0;
    d9::Texture* d3dTexture = CreateDeviceTexture(unsigned(desc->width), unsigned(desc->height), usage, format, pool,
                                                  desc->mipmaps != 0, &counted);
    if (!d3dTexture) {
        LogError("Can't create texture", 0);
        // The wrapper's destructor is private, so it is released rather than deleted.
        texture->Release();
        return 1;
    }
    // A render target whose depth surface can't be made still succeeds, with a null depth surface.
    d9::Surface* depth =
        desc->renderTarget ? CreateDepthSurface(unsigned(desc->width), unsigned(desc->height)) : nullptr;
    texture->Attach(d3dTexture, depth, counted);
    *out = texture;
    return 0;
}

int VLD3D::SetTexture(int stage, IVLResourceTexture* resource)
{
    // Stages 0 to 7 are accepted; stageObjects_ keeps the resource and stageTextures_ the Direct3D
    // texture that ChooseShaders reads.
    if (!device_ || stage < 0 || stage > 7) return 1;
    VLD3DDeviceLock guard(lock_);
    stageObjects_[stage] = resource;
    VLD3DTexture* texture = resource ? static_cast<VLD3DTexture*>(resource->GetTexture()) : nullptr;
    d9::Texture* d3dTexture = texture ? texture->Texture() : nullptr;
    // The 2D batch keeps the texture of each of its runs; another texture on
    // a later stage, which 2D drawing does not use, draws the batch first.
    if (stage > 0 && d3dTexture != stageTextures_[stage]) FlushPendingQuads();
    stageTextures_[stage] = d3dTexture;
    device_->SetTexture(d9::DWORD(stage), d3dTexture);
    return 0;
}

void VLD3D::SwitchRenderTarget(d9::Surface* surface, bool texture)
{
    d9::SurfaceDesc desc;
    surface->GetDesc(&desc);
    requested_.bufferWidth = int(desc.width);
    requested_.bufferHeight = int(desc.height);
    // A scene in progress is ended around the target change and begun again afterwards.
    const bool wasInScene = inScene_;
    if (wasInScene) device_->EndScene();
    device_->SetRenderTarget(0, surface);
    wholeTarget_ = texture;
    ApplyViewport();
    // Resetting stateMode_ to 0 stops SetTransform from mirroring kinds 0 to 2 into the device
    // transforms until it is 2 again.
    stateMode_ = 0;
    if (wasInScene) device_->BeginScene();
    host_->RefreshCameras();
}

int VLD3D::SetRenderTarget(IVLTexture* target)
{
    if (!device_) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    // Only the device's own textures can be rendered into.
    VLD3DTexture* texture = dynamic_cast<VLD3DTexture*>(target);
    // Null or any texture not made by this device selects the back buffer; a failed GetBackBuffer
    // still returns 0 and leaves the target as it was.
    if (!texture) {
        d9::Surface* back = nullptr;
        if (d9::Failed(device_->GetBackBuffer(&back))) return 0;
        SwitchRenderTarget(back, false);
        back->Release();
        // SwitchRenderTarget took the back buffer's own size; the buffer size is then set back to
        // the requested width and height.
        requested_.bufferWidth = requested_.width;
        requested_.bufferHeight = requested_.height;
        device_->SetDepthStencilSurface(defaultDepth_);
        return 0;
    }
    d9::Surface* level = nullptr;
    if (d9::Failed(texture->Texture()->GetSurfaceLevel(0, &level)) || !level) return 0;
    SwitchRenderTarget(level, true);
    level->Release();
    device_->SetDepthStencilSurface(texture->DepthSurface());
    // A texture target starts with depth cleared to 1, stencil to 0 when the format has stencil,
    // and colour to opaque black only when bit 0 of clearTarget_ is set.
    d9::DWORD flags = d9::CLEAR_ZBUFFER;
    if (depthHasStencil_) flags |= d9::CLEAR_STENCIL;
    if (clearTarget_ & 1) flags |= d9::CLEAR_TARGET;
    device_->Clear(0, nullptr, flags, 0xFF000000u, 1.0f, 0);
    return 0;
}

} // namespace vlx
