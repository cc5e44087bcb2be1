#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLDecal;
class IVLMesh;
class IVLMirror;
class IVLParticleRender;

// Bits of the flags of IVL3D::CreateMesh.
enum VLCreateMeshFlag : u32 {
    VL_MESH_SOFTWARE_UPDATE_AT_LOAD = 0x1,  // the host's editor mode
    VL_MESH_VOLUMETRIC_SHADOW = 0x2,
    VL_MESH_KEEP_GEOMETRY = 0x4,            // picking and decals read the vertices
};

// The 3D module's factory: meshes, mirrors, decals and the particle renderer.
class IVL3D : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVL3D;

    // 0 with *out holding the mesh (one reference), else the load's code and *out null.
    virtual int CreateMesh(const std::string& meshFile, IVLMesh** out, u32 flags) = 0;
    virtual int CreateMirror(IVLMirror** out) = 0;
    virtual int CreateDecal(IVLDecal** out) = 0;
    // Made on the first call; the same object until the next project unload.
    virtual IVLParticleRender* GetParticleRender() = 0;
    virtual ~IVL3D() = default;
};

} // namespace vlx
