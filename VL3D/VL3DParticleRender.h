#pragma once
#include <vector>
#include "vlx/IVLParticleRender.h"
#include "vlx/IVLParticleManager.h"
#include "vlx/VLMath.h"

namespace vlx {

// Turns an emitter's particles into quads facing the view and draws them in
// one call. The vertex room and the index list are sized once for the whole
// pool; the texture coordinates and the indices are never written again.
class VL3DParticleRender : public IVLParticleRender {
public:
    static constexpr int kQuadCount = IVLParticleManager::kPoolSize;

    VL3DParticleRender();

    int Render(const std::vector<IVLParticle*>& particles, const float* cameraPosition, bool alphaBlend,
               IVLResourceTexture* texture) override;
    int RotateToView(const VLMatrix4* m, float* v) override;

    const std::vector<VLVertex>& Vertices() const { return vertices_; }
    const std::vector<u16>& Indices() const { return indices_; }

private:
    std::vector<VLVertex> vertices_;
    std::vector<u16> indices_;
};

} // namespace vlx
