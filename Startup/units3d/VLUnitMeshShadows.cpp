// Shadow spots: a mesh whose Shader unit receives them lays, after the
// update, one decal per spot-casting mesh of the frame onto itself.
#include "VLUnitMesh.h"
#include "VLUnitRefTarget.h"
#include "VLUnitShadowSpot.h"
#include "scene/VLSceneManager.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLDecal.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

// Swaps the list out before releasing, so spotDecals_ is already empty while each decal's Release
// runs.
void VLUnitMesh::ReleaseSpotDecals()
{
    std::vector<IVLDecal*> old;
    old.swap(spotDecals_);
    for (IVLDecal* decal : old) decal->Release();
}

// The base update runs first and its result is returned as is; a unit closed by that update
// receives no spots.
int VLUnitMesh::PostUpdate(float dt)
{
    const int result = VLUnitDisplay3D::PostUpdate(dt);
    if (!IsClosed()) ReceiveShadowSpots();
    return result;
}

void VLUnitMesh::ReceiveShadowSpots()
{
    const bool drawable = mesh_ && (GetFlags() & UNIT_VISIBLE);
    // Goes on only for a mesh that is loaded and visible, or for one marked animatedInvisible_.
    if (!drawable && !animatedInvisible_) return;
    VLRenderStates* material = nullptr;
    // Both the Shader's ShadowSpotReceiver value and its matching Active bit must be on.
    if (!ShaderActive(&material) || !material->receivesShadowSpots ||
        !(material->setFlags & VL_MATERIAL_RECEIVES_SHADOW_SPOTS))
        return;
    VLSceneManager* scene = VLSceneManager::Instance();
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!scene || !factory || !module3D_) return;
    for (IVLUnit* unit : scene->FrameMeshes()) {
        VLUnitMesh* caster = dynamic_cast<VLUnitMesh*>(unit);
        // Only a caster whose shadow spot reference points at a ShadowSpot unit makes a decal;
        // units that are not meshes give a null reference and are skipped.
        auto* spot = dynamic_cast<VLUnitShadowSpot*>(TargetOf(caster ? caster->ShadowSpotRef() : nullptr));
        if (!spot) continue;
        IVLDecal* decal = nullptr;
        if (module3D_->CreateDecal(&decal) != 0 || !decal) continue;
        const VLVector3 at = *caster->GetAnimatedPosition();
        // A vertical segment from one unit above the caster down to its animated position, e.g.
        // (2, 4, 0) to (2, 3, 0) for a caster at (2, 3, 0).
        const float segment[6] = {at.x, at.y + 1.0f, at.z, at.x, at.y, at.z};
        const float up[3] = {1.0f, 0.0f, 0.0f};
        decal->Project(this, segment, up, spot->Dimension(), spot->Offset(), caster->GetAnimatedRotation()->y);
        decal->SetTexture(spot->Texture());
        spotDecals_.push_back(decal);
    }
}

} // namespace vlx
