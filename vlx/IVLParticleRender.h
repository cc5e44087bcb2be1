#pragma once
#include <vector>
#include "VLTypes.h"

namespace vlx {

class IVLParticle;
class IVLResourceTexture;
struct VLMatrix4;

// Draws an emitter's particles as quads facing the view, all in one call.
class IVLParticleRender {
public:
    // The particles in list order; the camera position is not read (the view
    // matrix of the device faces the quads). A null texture draws untextured.
    virtual int Render(const std::vector<IVLParticle*>& particles, const float* cameraPosition, bool alphaBlend,
                       IVLResourceTexture* texture) = 0;
    // v becomes the upper-left 3x3 of m times v taken as a column.
    virtual int RotateToView(const VLMatrix4* m, float* v) = 0;
    virtual ~IVLParticleRender() = default;
};

} // namespace vlx
