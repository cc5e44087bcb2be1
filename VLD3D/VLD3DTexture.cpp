/*
 * Lets the caller write a device texture's pixels through Lock and Unlock. A texture outside the
 * default pool, or dynamic, is locked directly. A static texture in video memory gets a
 * system-memory staging texture instead, filled from the card first when it is a render target.
 * Unlock sends the staging texture to the device texture with UpdateTexture and releases it. Lock,
 * Unlock and the destructor run under the device lock, and Lock and the destructor draw queued
 * quads first.
 */
#include "VLD3DTexture.h"
#include <cstring>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"

namespace vlx {

VLD3DTexture::VLD3DTexture(int width, int height) : size_{width, height} {}

VLD3DTexture::~VLD3DTexture()
{
    // Quads still waiting in the batch may sample this texture.
    VLD3D* device = VLD3D::Instance();
    if (device && device->D3DDevice() && texture_) {
        VLD3DDeviceLock guard(device->DeviceLock());
        device->FlushPendingQuads();
    }
    // Each of the three is released only when set; a Lock with no Unlock leaves staging_ to be
    // released here.
    if (staging_) staging_->Release();
    if (depth_) depth_->Release();
    if (texture_) texture_->Release();
}

void VLD3DTexture::Attach(d9::Texture* texture, d9::Surface* depth, u32 memorySize)
{
    texture_ = texture;
    depth_ = depth;
    memorySize_ = memorySize;
}

int VLD3DTexture::Lock(const VLRect* rect, void** bits, int* pitch)
{
    VLD3D* device = VLD3D::Instance();
    if (!bits || !pitch || !texture_ || !device || !device->D3DDevice()) return 1;
    VLD3DDeviceLock guard(device->DeviceLock());
    device->FlushPendingQuads();
    d9::Rect r;
    if (rect) {
        r.left = rect->left;
        r.top = rect->top;
        r.right = rect->right;
        r.bottom = rect->bottom;
    }
    d9::SurfaceDesc desc;
    d9::HRESULT hr = texture_->GetLevelDesc(0, &desc);
    d9::LockedRect locked;
    if (!d9::Failed(hr)) {
        if (desc.pool != d9::POOL_DEFAULT || (desc.usage & d9::USAGE_DYNAMIC)) {
            hr = texture_->LockRect(0, &locked, rect ? &r : nullptr, 0);
        } else {
            // A staging copy left by an earlier Lock with no Unlock is dropped before a new one is
            // made.
            if (staging_) staging_->Release();
            // The staging texture sits in system memory with one level, so CreateDeviceTexture
            // counts nothing against video memory for it.
            staging_ = device->CreateDeviceTexture(desc.width, desc.height, 0, desc.format, d9::POOL_SYSTEMMEM, false,
                                                   nullptr);
            hr = staging_ ? staging_->LockRect(0, &locked, rect ? &r : nullptr, 0) : d9::E_OUTOFMEMORY;
            // What is drawn into a target lives only on the card: the copy starts from it, so
            // that reading the target works and the unlock writes the drawing back unchanged.
            if (!d9::Failed(hr) && (desc.usage & d9::USAGE_RENDERTARGET))
                hr = ReadTarget(device->D3DDevice(), desc, rect ? &r : nullptr, locked);
            if (!d9::Failed(hr)) texture_->AddDirtyRect(rect ? &r : nullptr);
        }
    }
    // On any failure the staging copy is released and 1 returned, so a later Unlock takes the
    // direct UnlockRect path.
    if (d9::Failed(hr)) {
        device->LogError("Can't lock texture", hr);
        if (staging_) staging_->Release();
        staging_ = nullptr;
        return 1;
    }
    *bits = locked.bits;
    *pitch = locked.pitch;
    return 0;
}

d9::HRESULT VLD3DTexture::ReadTarget(d9::Device* device, const d9::SurfaceDesc& desc, const d9::Rect* rect,
                                     const d9::LockedRect& into)
{
    d9::Surface* target = nullptr;
    d9::Surface* copy = nullptr;
    d9::HRESULT hr = texture_->GetSurfaceLevel(0, &target);
    if (!d9::Failed(hr))
        hr = device->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, d9::POOL_SYSTEMMEM, &copy);
    if (!d9::Failed(hr)) hr = device->GetRenderTargetData(target, copy);
    d9::LockedRect read;
    if (!d9::Failed(hr)) hr = copy->LockRect(&read, rect, d9::LOCK_READONLY);
    if (!d9::Failed(hr)) {
        // Rows are 4 bytes per pixel: a rect 16 pixels wide copies 64 bytes per row. Each row is
        // addressed by its own surface's pitch, as the two pitches can differ.
        const std::size_t rowBytes = std::size_t(rect ? rect->right - rect->left : long(desc.width)) * 4;
        const long rows = rect ? rect->bottom - rect->top : long(desc.height);
        for (long y = 0; y < rows; ++y)
            std::memcpy(static_cast<u8*>(into.bits) + std::size_t(y) * std::size_t(into.pitch),
                        static_cast<const u8*>(read.bits) + std::size_t(y) * std::size_t(read.pitch), rowBytes);
        copy->UnlockRect();
    }
    // copy and target are released on every path, success or failure.
    if (copy) copy->Release();
    if (target) target->Release();
    return hr;
}

int VLD3DTexture::Unlock()
{
    VLD3D* device = VLD3D::Instance();
    if (!texture_ || !device || !device->D3DDevice()) return 1;
    VLD3DDeviceLock guard(device->DeviceLock());
    // In the staging path the result of UpdateTexture is not checked and 0 is returned.
    if (staging_) {
        staging_->UnlockRect(0);
        device->D3DDevice()->UpdateTexture(staging_, texture_);
        staging_->Release();
        staging_ = nullptr;
        return 0;
    }
    return d9::Failed(texture_->UnlockRect(0)) ? 1 : 0;
}

} // namespace vlx
