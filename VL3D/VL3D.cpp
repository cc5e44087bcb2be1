/*
 * Implements the module's factory. Meshes are handed out only after their file loads; mirrors and
 * decals are made fresh; one particle renderer is kept until ReleaseParticleRender. Decals live in
 * a slot list: CreateDecal fills the first null slot, a decal's destructor calls ForgetDecal to
 * null it again, and ReleaseDecals calls each live decal's Release until that destructor has
 * emptied the slot.
 */
#include "VL3D.h"
#include <algorithm>
#include "VL3DDecal.h"
#include "VL3DMesh.h"
#include "VL3DMirror.h"
#include "VL3DParticleRender.h"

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
    // On a failed load the half-built mesh is released and *out stays null.
    if (result != 0) {
        mesh->Release();
        return result;
    }
    *out = mesh;
    return 0;
}

IVLParticleRender* VL3D::GetParticleRender()
{
    if (!particleRender_) particleRender_ = std::make_unique<VL3DParticleRender>();
    return particleRender_.get();
}

void VL3D::ReleaseParticleRender() { particleRender_.reset(); }

int VL3D::CreateMirror(IVLMirror** out)
{
    if (!out) return VL_BADARGUMENT;
    *out = new VL3DMirror();
    return 0;
}

int VL3D::CreateDecal(IVLDecal** out)
{
    if (!out) return VL_BADARGUMENT;
    // The new decal is given its slot index, so ForgetDecal can find it without a search.
    auto free = std::find(decals_.begin(), decals_.end(), nullptr);
    const int slot = int(free - decals_.begin());
    auto* decal = new VL3DDecal(slot);
    if (free == decals_.end())
        decals_.push_back(decal);
    else
        *free = decal;
    *out = decal;
    return 0;
}

void VL3D::ForgetDecal(const VL3DDecal* decal)
{
    const std::size_t slot = std::size_t(decal->ListSlot());
    // A slot is cleared only while it still holds this decal.
    if (slot < decals_.size() && decals_[slot] == decal) decals_[slot] = nullptr;
}

void VL3D::ReleaseDecals()
{
    for (std::size_t slot = 0; slot < decals_.size(); ++slot)
        while (decals_[slot]) decals_[slot]->Release();
    decals_.clear();
}

int VL3D::LiveDecalCount() const { return int(decals_.size() - std::count(decals_.begin(), decals_.end(), nullptr)); }

} // namespace vlx
