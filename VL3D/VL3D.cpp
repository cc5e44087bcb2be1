#include "VL3D.h"
#include "VL3DMesh.h"

namespace vlx {

int VL3D::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    if (AnswerInterface<IVL3D>(id, out, this)) return 0;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VL3D::CreateMesh(const std::string& meshFile, IVLMesh** out, u32 flags)
{
    if (!out) return VL_BADARGUMENT;
    *out = nullptr;
    auto* mesh = new VL3DMesh();
    const int result = mesh->Load(meshFile, flags);
    if (result != 0) {
        mesh->Release();
        return result;
    }
    *out = mesh;
    return 0;
}

int VL3D::CreateMirror(IVLMirror** out)
{
    if (out) *out = nullptr;
    return 1;
}

int VL3D::CreateDecal(IVLDecal** out)
{
    if (out) *out = nullptr;
    return 1;
}

} // namespace vlx
