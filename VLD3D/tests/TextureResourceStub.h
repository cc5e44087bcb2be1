#pragma once
// The host's texture resource around one device texture, for drawing a
// texture through the module without a resource manager. It is not counted:
// its maker keeps it alive while the device draws with it.
#include "vlx/IVLResourceTexture.h"

namespace vlxtest {

class TextureResourceStub : public vlx::IVLResourceTexture {
public:
    explicit TextureResourceStub(vlx::IVLTexture* texture) : texture_(texture) {}
    // The part of the texture the resource stands for; null for all of it.
    const vlx::VLRect* region = nullptr;

    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return vlx::VL_NOINTERFACE;
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int Unload() override { return 0; }
    int GetIndex() override { return -1; }
    int SetIndex(int) override { return 0; }
    int GetType() override { return vlx::VL_RESOURCE_VIDEO; }
    bool IsManaged() override { return false; }
    void* GetData() override { return nullptr; }
    int Restore() override { return 0; }
    bool TakeRestoredFlag() override { return false; }
    vlx::IVLTexture* GetTexture() override { return texture_; }
    const vlx::VLRect* GetRegion() override { return region; }
    bool HasAlpha() override { return true; }
    vlx::s32 GetHitDataMode() override { return vlx::VL_HIT_DATA_NONE; }
    int GetHitData(const vlx::u8** data, vlx::s32* rowLength) override
    {
        *data = nullptr;
        *rowLength = 0;
        return 0;
    }
    const vlx::VLTextureDesc* GetDesc() override { return &desc_; }
    int Clear() override { return 1; }

private:
    vlx::IVLTexture* texture_;
    vlx::VLTextureDesc desc_;
};

} // namespace vlxtest
