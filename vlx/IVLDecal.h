#pragma once
#include "IVLReference.h"

namespace vlx {

class IVLResourceTexture;
class IVLUnitMesh;

// A texture laid onto the surface of a mesh unit (IVL3D::CreateDecal): shot
// along a segment, grown over the connected triangles that face the shot,
// cut to a rectangle and drawn a little in front of the surface. Release at 0
// destroys it; the 3D module releases every decal still alive when a project
// is unloaded, so holders must not keep one across an unload.
class IVLDecal : public IVLReference {
public:
    // Holds one reference on the new texture (or none for null) and drops the old one.
    virtual int SetTexture(IVLResourceTexture* texture) = 0;
    // segment {from x, y, z, to x, y, z}; size {width, height} in world units;
    // offset the distance in front of the surface; angle (radians) turns the
    // rectangle about the shot. 0 laid, 4 the segment misses the mesh, 1 the
    // target has no mesh object; the texture is dropped and must be set again.
    virtual int Project(IVLUnitMesh* target, const float segment[6], const float up[3], const float size[2],
                        float offset, float angle) = 0;
    // Draws nothing without a texture.
    virtual int Render() = 0;

protected:
    virtual ~IVLDecal() = default;
};

} // namespace vlx
