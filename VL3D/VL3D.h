#pragma once
#include "vlx/IVL3D.h"
#include "vlx/Singleton.h"

namespace vlx {

// The module's factory behind IVL3D.
class VL3D : public IVL3D, public Singleton<VL3D> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int CreateMesh(const std::string& meshFile, IVLMesh** out, u32 flags) override;
    // Mirrors, decals and the particle renderer are not made by this module
    // yet: 1 with a null answer.
    int CreateMirror(IVLMirror** out) override;
    int CreateDecal(IVLDecal** out) override;
    IVLParticleRender* GetParticleRender() override { return nullptr; }
};

} // namespace vlx
