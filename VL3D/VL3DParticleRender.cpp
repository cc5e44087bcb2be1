/*
 * Builds quads that face the camera from the particles' positions, sizes and colours, and draws
 * them unlit in one indexed call. The constructor fixes each quad's texture corners and triangles
 * once. Render rewrites only the positions, normals and colours of the quads it needs, then sets
 * states, texture and an identity world.
 */
#include "VL3DParticleRender.h"
#include <algorithm>
#include "VL3DInterface.h"
#include "VL3DParticle.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice3D.h"

namespace vlx {

VL3DParticleRender::VL3DParticleRender() : vertices_(std::size_t(kQuadCount) * 4), indices_(std::size_t(kQuadCount) * 6)
{
    for (int k = 0; k < kQuadCount; ++k) {
        VLVertex* quad = &vertices_[std::size_t(k) * 4];
        // Corners 0 to 3 get texture coordinates (0,0), (1,0), (0,1), (1,1), which match the
        // top-left, top-right, bottom-left and bottom-right offsets that Render gives them.
        quad[1].u = 1;
        quad[2].v = 1;
        quad[3].u = quad[3].v = 1;
        const u16 b = static_cast<u16>(k * 4);
        // Each quad has two triangles; quad 1 (b = 4) gives 6,5,4 and 6,7,5.
        const u16 pattern[6] = {u16(b + 2), u16(b + 1), b, u16(b + 2), u16(b + 3), u16(b + 1)};
        for (int i = 0; i < 6; ++i) indices_[std::size_t(k) * 6 + i] = pattern[i];
    }
}

int VL3DParticleRender::RotateToView(const VLMatrix4* m, float* v)
{
    // Only the upper 3x3 is used, each output being the dot product of one row with v, so
    // translation is ignored and v is rotated in place.
    const float* a = m->m;
    const float x = v[0], y = v[1], z = v[2];
    v[0] = a[0] * x + a[1] * y + a[2] * z;
    v[1] = a[4] * x + a[5] * y + a[6] * z;
    v[2] = a[8] * x + a[9] * y + a[10] * z;
    return 0;
}

int VL3DParticleRender::Render(const std::vector<IVLParticle*>& particles, const float*, bool alphaBlend,
                               IVLResourceTexture* texture)
{
    VL3DInterface* module = VL3DInterface::Instance();
    IVLGraphicDevice3D* device = module ? module->Device3D() : nullptr;
    // Without a device nothing is drawn, but the call still reports 0.
    if (!device) return 0;
    const float* v = *device->GetTransform(VL_TRANSFORM_VIEW);
    // The view matrix's first three columns give the camera's axes. A 2x4 particle has w = 1 and h
    // = 2, which puts corner 1 at p + 1*right + 2*up.
    const VLVector3 right{-v[0], -v[4], -v[8]};
    const VLVector3 up{v[1], v[5], v[9]};
    const VLVector3 facing{-v[2], -v[6], -v[10]};
    // The vertex room holds the whole pool; a longer list is not the pool's.
    const std::size_t count = std::min(particles.size(), std::size_t(kQuadCount));
    for (std::size_t n = 0; n < count; ++n) {
        const auto* particle = static_cast<const VL3DParticle*>(particles[n]);
        const float* p = particle->Position();
        const float w = particle->Size()[0] / 2, h = particle->Size()[1] / 2;
        const float sx[4] = {-w, w, -w, w};
        const float sy[4] = {h, h, -h, -h};
        VLVertex* quad = &vertices_[n * 4];
        for (int corner = 0; corner < 4; ++corner) {
            VLVertex& vertex = quad[corner];
            vertex.x = p[0] + sx[corner] * right.x + sy[corner] * up.x;
            vertex.y = p[1] + sx[corner] * right.y + sy[corner] * up.y;
            vertex.z = p[2] + sx[corner] * right.z + sy[corner] * up.z;
            vertex.nx = facing.x;
            vertex.ny = facing.y;
            vertex.nz = facing.z;
            vertex.colour = particle->Color();
        }
    }
    VLMaterial material;
    DefaultMaterial(material);
    material.depthTest = 1;
    // Blended quads leave depth unwritten so that overlapping particles do not cut each other off.
    material.depthWrite = alphaBlend ? 0 : 1;
    material.alphaBlend = alphaBlend ? 1 : 0;
    material.lighting = 0;
    material.textureCount = texture ? 1 : 0;
    device->SetRenderStates(&material);
    if (IVLGraphic* graphic = module->Graphic()) {
        graphic->SetTexture(0, texture);
        graphic->ResetTextures();
    }
    // The corners are already in world space, so the world transform is reset to identity.
    const VLMatrix4 identity;
    device->SetTransform(VL_TRANSFORM_WORLD, &identity.m);
    device->DrawIndexedUser(indices_.data(), unsigned(count * 6), vertices_.data(), unsigned(count * 4),
                            sizeof(VLVertex));
    return 0;
}

} // namespace vlx
