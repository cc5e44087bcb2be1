#pragma once
#include "IVLObject3D.h"
#include "IVLUnknownRef.h"

namespace vlx {

// A point light of the graphic device (IVLGraphicDevice3D::CreateLight);
// its owner releases it through IVLUnknownRef.
class IVLLight : public virtual IVLObject3D, public IVLUnknownRef {
public:
    // Copies a VLLightParameters block and rebuilds the light.
    virtual int SetParameters(const void* block) = 0;

protected:
    ~IVLLight() = default;
};

} // namespace vlx
