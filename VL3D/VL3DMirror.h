#pragma once
#include "VL3DObject.h"
#include "vlx/IVLMirror.h"
#include "vlx/VLMath.h"

namespace vlx {

// A positioned quad in its local XZ plane, drawn once into the stencil and
// once with its own material; the mask texture is borrowed from its holder.
class VL3DMirror : public VL3DObject, public IVLMirror {
public:
    VL3DMirror();

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refCount_; }
    int Release() override;

    int SetSize(const float size[2]) override;
    int SetTexture(IVLResourceTexture* texture) override;
    int SetTransparent(bool transparent) override;
    int Render(int stencilRef, bool ownMaterial) override;
    int SetMaterial(const VLMaterial* material) override;

    bool IsTransparent() const { return transparent_; }

private:
    ~VL3DMirror() override = default;
    void RebuildMaterial();
    VLMaterial StencilMaterial(int stencilRef) const;

    int refCount_ = 1;
    VLVertex quad_[4];
    float size_[2] = {1, 1};
    IVLResourceTexture* texture_ = nullptr;
    bool transparent_ = true;
    VLMaterial userMaterial_;
    VLMaterial material_;
};

} // namespace vlx
