/*
 * A textured quad in the local xz plane onto which a reflection is drawn. The constructor fills
 * the four vertices, SetSize places their corners, and SetTexture and SetMaterial rebuild the
 * drawing material, where the mirror's own fields stay and the user's material fills the rest.
 * Render draws the quad with that material or with one that writes a given stencil reference. The
 * object counts references and deletes itself on the last release.
 */
#include "VL3DMirror.h"
#include "VL3DInterface.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice3D.h"

namespace vlx {

namespace {

// Two triangles over the corners in the order SetSize places them.
const u16 kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

// The fields the mirror's own material decides; the user's material fills the rest.
constexpr u32 kMirrorFields = VL_MATERIAL_COLOUR_WRITE | VL_MATERIAL_DEPTH_WRITE | VL_MATERIAL_ALPHA_TEST |
                              VL_MATERIAL_ALPHA_REF | VL_MATERIAL_ALPHA_BLEND | VL_MATERIAL_TEXTURE_COUNT;
static_assert(kMirrorFields == 0x10EA0, "the mirror marks exactly its six fields");

} // namespace

// The texture coordinates run right to left: a reflection is seen mirrored.
VL3DMirror::VL3DMirror()
{
    const float uv[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        quad_[i] = VLVertex{};
        quad_[i].ny = 1;
        quad_[i].colour = 0xFFFFFFFFu;
        quad_[i].u = uv[i][0];
        quad_[i].v = uv[i][1];
    }
    // Places the corners from the size the member already holds.
    SetSize(size_);
    RebuildMaterial();
}

int VL3DMirror::QueryInterface(const u64* id, void** out)
{
    // No interface is ever offered; only null arguments give a different result.
    if (!id || !out) return VL_BADARGUMENT;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VL3DMirror::Release()
{
    if (--refCount_ > 0) return refCount_;
    delete this;
    return 0;
}

int VL3DMirror::SetSize(const float size[2])
{
    if (!size) return 1;
    size_[0] = size[0];
    size_[1] = size[1];
    const float hw = size_[0] / 2, hh = size_[1] / 2;
    // Corners lie at y = 0 with the normal up; a size of 4 by 2 puts them at x = ±2 and z = ±1.
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    for (int i = 0; i < 4; ++i) {
        quad_[i].x = corners[i][0];
        quad_[i].y = 0;
        quad_[i].z = corners[i][1];
    }
    return 0;
}

int VL3DMirror::SetTexture(IVLResourceTexture* texture)
{
    texture_ = texture;
    RebuildMaterial();
    return 0;
}

int VL3DMirror::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    return 0;
}

int VL3DMirror::SetMaterial(const VLMaterial* material)
{
    // A null material keeps the previous user material.
    if (material) userMaterial_ = *material;
    RebuildMaterial();
    return 0;
}

void VL3DMirror::RebuildMaterial()
{
    DefaultMaterial(material_);
    material_.depthWrite = 1;
    material_.alphaTest = 1;
    material_.alphaRef = 0;
    material_.alphaBlend = 1;
    // Without a texture the mirror writes no colour.
    material_.colourWrite = texture_ ? 1 : 0;
    material_.textureCount = texture_ ? 1 : 0;
    material_.setFlags = kMirrorFields;
    MergeMaterial(material_, userMaterial_);
}

// Only texels with alpha below 255 mark the stencil: the inverted alpha test
// with reference 255 lets the mask cut holes into the mirror.
VLMaterial VL3DMirror::StencilMaterial(int stencilRef) const
{
    VLMaterial m;
    DefaultMaterial(m);
    m.colourWrite = 0;
    m.depthWrite = 0;
    m.stencilMode = VL_STENCIL_WRITE;
    m.stencilRef = stencilRef;
    m.alphaRef = 255;
    m.invertAlpha = 1;
    m.alphaTest = texture_ ? 1 : 0;
    m.textureCount = texture_ ? 1 : 0;
    return m;
}

int VL3DMirror::Render(int stencilRef, bool ownMaterial)
{
    VL3DInterface* module = VL3DInterface::Instance();
    IVLGraphicDevice3D* device = module->Device3D();
    IVLGraphic* graphic = module->Graphic();
    if (!device || !graphic) return 0;
    device->SetTransform(VL_TRANSFORM_WORLD, GetMatrix());
    // The stencil material marks the quad's area with the reference without touching colour or
    // depth.
    const VLMaterial states = ownMaterial ? material_ : StencilMaterial(stencilRef);
    device->SetRenderStates(&states);
    graphic->SetTexture(0, texture_);
    graphic->ResetTextures();
    device->DrawIndexedUser(kQuadIndices, 6, quad_, 4, sizeof(VLVertex));
    return 0;
}

} // namespace vlx
