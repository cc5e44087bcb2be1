#pragma once
// The host's texture resource around one device texture, for drawing a
// texture through the module without a resource manager.
#include "vlx/IVLResourceTexture.h"

namespace vlxtest {

class TextureResourceStub : public vlx::IVLResourceTexture {
public:
    explicit TextureResourceStub(vlx::IVLTexture* texture) : texture_(texture) {}
    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return vlx::VL_NOINTERFACE;
    }
    vlx::IVLTexture* GetTexture() override { return texture_; }
    const vlx::VLRect* GetRegion() override { return nullptr; }

private:
    vlx::IVLTexture* texture_;
};

} // namespace vlxtest
