#pragma once
// What ray casts need of a mesh unit. Mesh units live above the scene folder
// and derive from this.
namespace vlx {

class VLSceneMeshTarget {
public:
    // 0 when the ray from origin along the unit direction meets the mesh; the
    // hit point goes to position.
    virtual int IntersectRay(const float* origin, const float* direction, float* position, int flags, int mode) = 0;

protected:
    ~VLSceneMeshTarget() = default;
};

} // namespace vlx
