#pragma once
// A texture resource: a device texture, the description it was made with,
// the path it was loaded from (empty for a texture made at run time), and the
// pixels kept for exact hit tests. Shared through the resource cache by path;
// textures made at run time are listed as unmanaged and restored after a
// device reset.
#include <string>
#include <vector>
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLSpritePak.h"

namespace vlx {

class VLResourceTexture final : public IVLResourceTexture {
public:
    // Told of every texture that is deleted, before its address is freed.
    typedef void (*DeleteHook)(IVLResourceTexture* texture);
    static void SetDeleteHook(DeleteHook hook) { s_deleteHook = hook; }

    // Count 1, no device texture, no cache index.
    VLResourceTexture() = default;
    VLResourceTexture(const VLResourceTexture&) = delete;
    VLResourceTexture& operator=(const VLResourceTexture&) = delete;

    // IVLUnknown: answers nothing; the resource is reached through its pointer.
    int QueryInterface(const u64* id, void** out) override;

    // IVLReference
    int AddRef() override { return ++count_; }
    // At zero the cache forgets the texture and it deletes itself.
    int Release() override;

    // IVLResource
    int Unload() override;
    int GetIndex() override { return index_; }
    int SetIndex(int index) override
    {
        index_ = index;
        return 0;
    }
    int GetType() override { return VL_RESOURCE_VIDEO; }
    bool IsManaged() override { return managed_; }
    // The path (a std::string).
    void* GetData() override { return &name_; }
    // A new device texture of the stored description; its contents are for
    // the owner to fill again (TakeRestoredFlag tells it once).
    int Restore() override;
    bool TakeRestoredFlag() override;

    // IVLResourceTexture
    IVLTexture* GetTexture() override;
    // The sprite's rectangle on its page for a packed sprite; null when the
    // image fills its own device texture.
    const VLRect* GetRegion() override { return pak_ ? &region_ : nullptr; }
    bool HasAlpha() override { return hasAlpha_; }
    s32 GetHitDataMode() override { return hitDataMode_; }
    int GetHitData(const u8** data, s32* rowLength) override;
    const VLTextureDesc* GetDesc() override { return &desc_; }
    int Clear() override;

    // Unloads, stores the description and whether the texture is managed (a
    // non-empty name), and asks the graphic device for a texture of that
    // description: its result, 1 without a device.
    int CreateDeviceTexture(const std::string& name, const VLTextureDesc& desc);

    // What the producer keeps beside the device texture.
    void SetHasAlpha(bool hasAlpha) { hasAlpha_ = hasAlpha; }
    // The hit data asked for at the next load; the kept data changes only then.
    void SetHitDataRequest(s32 mode, s32 alphaThreshold)
    {
        requestedMode_ = mode;
        alphaThreshold_ = alphaThreshold;
    }
    s32 RequestedHitDataMode() const { return requestedMode_; }
    s32 AlphaThreshold() const { return alphaThreshold_; }
    // Builds the hit data of the requested mode from width x height 32-bit
    // pixels (bytes blue, green, red, alpha; rows top first) when the kept data is of another mode; the
    // kept data's size in bytes.
    u32 BuildHitData(const u8* pixels, s32 width, s32 height);
    // A packed sprite: a rectangle of a page the sprite pack owns (borrowed,
    // never released here), the pack's handle (closed at Unload) and the
    // pack's hit mask as hit data.
    void BindSpritePage(const std::string& name, IVLSpritePak* pak, VLReaderHandle handle, IVLTexture* page,
                        const VLRect& rect, bool hasAlpha, s32 hitDataMode);
    // The device texture without recording a use (the producer fills it).
    IVLTexture* DeviceTexture() const { return texture_; }

private:
    ~VLResourceTexture();

    static inline DeleteHook s_deleteHook = nullptr;

    int count_ = 1;
    int index_ = -1;
    std::string name_;
    bool managed_ = false;
    bool restored_ = false;
    bool hasAlpha_ = false;
    std::vector<u8> hitData_;
    s32 hitRowLength_ = 0;
    s32 hitDataMode_ = VL_HIT_DATA_NONE;
    s32 requestedMode_ = VL_HIT_DATA_NONE;
    s32 alphaThreshold_ = 0;
    IVLTexture* texture_ = nullptr;
    VLTextureDesc desc_;
    IVLSpritePak* pak_ = nullptr;
    VLReaderHandle packHandle_ = nullptr;
    VLRect region_ = {};
    const u8* packMask_ = nullptr;
};

} // namespace vlx
