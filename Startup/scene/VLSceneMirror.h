#pragma once
// What the scene manager's mirror pass needs of a mirror unit. Mirror units
// live above the scene folder and derive from this.
#include "vlx/VLMath.h"

namespace vlx {

class VLSceneMirror {
public:
    // The mirror's plane {d, nx, ny, nz} in world space.
    virtual const VLPlane* MirrorPlane() = 0;
    // The number AddMirror gave this frame; the stencil reference of its reflections.
    virtual int MirrorNumber() = 0;
    // Before the reflections (withMaterial false: marks the stencil) and after them.
    virtual int DrawMirrorPass(bool withMaterial) = 0;

protected:
    ~VLSceneMirror() = default;
};

} // namespace vlx
