#pragma once
#include <memory>
#include <vector>
#include "vlx/IVL3D.h"
#include "vlx/IVLParticleRender.h"
#include "vlx/Singleton.h"

namespace vlx {

class VL3DDecal;

// The module's factory behind IVL3D.
class VL3D : public IVL3D, public Singleton<VL3D> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int CreateMesh(const std::string& meshFile, IVLMesh** out, u32 flags) override;
    int CreateMirror(IVLMirror** out) override;
    // The decal takes a slot of the decal list (a free one first).
    int CreateDecal(IVLDecal** out) override;
    // Made on the first call; the same object until ReleaseParticleRender.
    IVLParticleRender* GetParticleRender() override;

    // Deletes the particle renderer: the next demand builds a new one.
    void ReleaseParticleRender();

    // A decal's destructor leaves the list.
    void ForgetDecal(const VL3DDecal* decal);
    // Project unload: every decal still alive is released until it is destroyed.
    void ReleaseDecals();
    int LiveDecalCount() const;

private:
    std::unique_ptr<IVLParticleRender> particleRender_;
    std::vector<VL3DDecal*> decals_;  // null: a free slot
};

} // namespace vlx
