#pragma once
// A flat textured square in 3D space (class "Decal"): two triangles in the
// unit's local XZ plane from -1 to 1, drawn with the unit's world matrix, its
// colour, up to eight textures or an embeddable sprite's texture, and a Shader
// unit's material. Registered under "Unit3D", so it has its own "Shader"
// attribute and none of Display3D's.
#include <string>
#include <vector>
#include "VLUnitDisplay3D.h"
#include "vlx/VLMath.h"

namespace vlx {

class IVLGraphicDevice3D;
class IVLResourceTexture;
class IVLUnitRef;

class VLUnitDecal : public VLUnitDisplay3D {
public:
    static constexpr u64 kClassUid = 0x0062931A07D4333Cull;
    static constexpr u64 kTexturesUid = 0x003A3B410B94B4A4ull;
    static constexpr u64 kTextureSpriteUid = 0x002CCB3A592E6FA0ull;
    static constexpr u64 kColorUid = 0x0047741C3F602400ull;
    static constexpr u64 kDecalShaderUid = 0x006B517B191D7410ull;
    static constexpr int kMaxTextureStages = 8;

    VLUnitDecal() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnit: the square alone; no module object and no render-target choice.
    int Draw() override;
    // The camera's ray against the square in the unit's own space.
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int Init() override;
    int Close() override;

    // The Textures hook: loads only while the unit is active; 1 when a path failed.
    virtual int LoadTextures();
    // The TextureSprite value hook; mode 1 has no old sprite to leave, mode 2 no new one to join.
    virtual int OnTextureSpriteChanged(IVLUnitRef* newReference, int mode);

    const std::vector<IVLResourceTexture*>& Textures() const { return textures_; }

private:
    void ReleaseTextures();

    std::string texturePaths_;
    IVLUnitRef* textureSprite_ = nullptr;
    std::vector<IVLResourceTexture*> textures_;
    // Counts texture loads, so a load that an OnError replaced stops.
    u32 textureLoadCount_ = 0;
    u32 colour_ = 0xFFFFFFFFu;
    IVLUnitRef* decalShader_ = nullptr;
    IVLGraphicDevice3D* device_ = nullptr;
    VLVertex quad_[4];
};

} // namespace vlx
