#pragma once
// The settings of spot shadows (class "ShadowSpot"): the texture that mesh
// units naming this unit project under themselves, its size and its height
// above the receiving surface. The texture is held while the unit is active.
#include <string>
#include "units/VLUnit.h"

namespace vlx {

class IVLResourceTexture;
class VLUnitFactory;

class VLUnitShadowSpot : public VLUnit {
public:
    static constexpr u64 kClassUid = 0x0013E187EC1F7CBEull;
    static constexpr u64 kTextureUid = 0x000C16F30E826366ull;
    static constexpr u64 kDimensionUid = 0x004F4648D57F40B8ull;
    static constexpr u64 kOffsetUid = 0x001407C5FC39E9EFull;

    VLUnitShadowSpot() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // VLUnit
    int Init() override;

    // Releases the texture and, while active, loads the Texture path.
    virtual int ReloadTexture();

    IVLResourceTexture* Texture() const { return texture_; }
    const float* Dimension() const { return dimension_; }
    float Offset() const { return offset_; }

private:
    void AfterClose() override;

    std::string path_;
    float dimension_[2] = {1.0f, 1.0f};
    float offset_ = 0.01f;
    IVLResourceTexture* texture_ = nullptr;
};

} // namespace vlx
