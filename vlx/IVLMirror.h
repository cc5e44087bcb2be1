#pragma once
#include "IVLObject3D.h"
#include "IVLUnknownRef.h"
#include "VLMath.h"

namespace vlx {

class IVLResourceTexture;

// A positioned quad in its local XZ plane (IVL3D::CreateMirror, 1 by 1 at
// first) that the Mirror unit draws twice a frame: once to mark its area in
// the stencil buffer, once with its own material and mask texture. Release
// deletes it at 0.
class IVLMirror : public virtual IVLObject3D, public IVLUnknownRef {
public:
    // {width, height}: the corners go to (+-width/2, 0, +-height/2).
    virtual int SetSize(const float size[2]) = 0;
    // Not referenced: the caller keeps the texture alive while it is set.
    virtual int SetTexture(IVLResourceTexture* texture) = 0;
    virtual int SetTransparent(bool transparent) = 0;
    // ownMaterial false marks the stencil with stencilRef; true draws the surface.
    virtual int Render(int stencilRef, bool ownMaterial) = 0;
    // Copied; the mirror's own fields win over the ones it sets.
    virtual int SetMaterial(const VLMaterial* material) = 0;

protected:
    virtual ~IVLMirror() = default;
};

} // namespace vlx
