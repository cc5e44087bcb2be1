// How a mesh unit is collected and drawn: the normal, late, mirror and
// volumetric shadow passes, with the material of its Shader unit.
#include "VLUnitMesh.h"
#include <algorithm>
#include "VLUnitRefTarget.h"
#include "core/HostCore.h"
#include "scene/VLSceneManager.h"
#include "vlx/IVLDecal.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitShader.h"

namespace vlx {

namespace {

// A record that sets nothing, its colours all 0: merged materials fill it.
VLRenderStates BlankMaterial()
{
    VLRenderStates material;
    for (float* colour : {material.diffuse, material.ambient, material.specular, material.emissive})
        for (int i = 0; i < 4; ++i) colour[i] = 0.0f;
    material.setFlags = 0;
    return material;
}

} // namespace

// True only for an active Shader unit that answers IVLUnitShader, and the material is written only
// then.
bool VLUnitMesh::ShaderActive(VLRenderStates** material) const
{
    VLUnit* unit = TargetOf(const_cast<VLUnitMesh*>(this)->GetShader());
    IVLUnitShader* face = unit && unit->IsActive() ? QueryInterfaceT<IVLUnitShader>(unit) : nullptr;
    if (!face) return false;
    *material = face->GetMaterial();
    return true;
}

const VLRenderStates* VLUnitMesh::GetMaterialOverride()
{
    VLRenderStates* material = nullptr;
    return ShaderActive(&material) ? material : nullptr;
}

int VLUnitMesh::DrawMesh(const VLRenderStates* material, bool transparent)
{
    // The base draw runs even without a mesh object.
    VLUnitDisplay3D::Draw();
    if (!mesh_) return 0;
    VLRenderStates* shaderMaterial = nullptr;
    const bool shaderOn = ShaderActive(&shaderMaterial);
    if (material || shaderOn) {
        // Only what the given material and the Shader unit set reaches the mesh.
        VLRenderStates local = BlankMaterial();
        if (material) MergeMaterial(local, *material);
        if (shaderOn) MergeMaterial(local, *shaderMaterial);
        mesh_->SetMaterialOverride(&local);
    } else {
        // Without either material, the override is set to null rather than left as an earlier draw
        // set it.
        mesh_->SetMaterialOverride(nullptr);
    }
    return mesh_->Render(transparent);
}

int VLUnitMesh::Draw()
{
    DrawMesh(nullptr, false);
    for (IVLDecal* decal : spotDecals_) decal->Render();
    return 0;
}

int VLUnitMesh::DrawLate()
{
    // Draws the transparent parts only; the opaque parts are drawn in Draw.
    if (mesh_ && mesh_->HasTransparentParts()) mesh_->Render(true);
    return 0;
}

int VLUnitMesh::DrawMirrored(const VLPlane* plane, int stencilReference)
{
    if (!mesh_ || !plane) return 0;
    const VLMatrix4 reflection = ReflectionMatrix(plane->nx, plane->ny, plane->nz, plane->d);
    VLMatrix4 world;
    GetWorldMatrix(&world);
    VLMatrix4 mirrored;
    // For this one draw, the world matrix is replaced by reflection times world. It is put back
    // afterwards if a mesh object remains.
    MultiplyMatrix(reflection, mirrored, world);
    mesh_->SetMatrix(&mirrored.m);
    VLRenderStates material = BlankMaterial();
    material.cullMode = 2;
    // The stencil test draws only where the stencil holds stencilReference; setFlags names the
    // three fields this record sets.
    material.stencilMode = VL_STENCIL_TEST_EQUAL;
    material.stencilRef = stencilReference;
    material.setFlags = VL_MATERIAL_CULL_MODE | VL_MATERIAL_STENCIL_MODE | VL_MATERIAL_STENCIL_REF;
    DrawMesh(&material, false);
    if (mesh_) mesh_->SetMatrix(&world.m);
    return 0;
}

int VLUnitMesh::RenderShadow() { return mesh_ ? mesh_->RenderShadow() : 0; }

bool VLUnitMesh::AutoClipSphere(float* sphere)
{
    if (!mesh_) return false;
    const float* bounds = mesh_->GetWorldBoundingSphere();
    // Copies four floats: the world bounding sphere as the mesh object returns it.
    std::copy(bounds, bounds + 4, sphere);
    return true;
}

int VLUnitMesh::SubmitForRender(bool* keepGoing, int layerIndex)
{
    const int result = VLUnitDisplay3D::SubmitForRender(keepGoing, layerIndex);
    const bool visible = IsVisible();
    if (!visible) return result;
    IVLSceneManager* scene = HostQuery<IVLSceneManager>();
    VLSceneManager* manager = VLSceneManager::Instance();
    const int shadow = EffectiveShadowType();
    // A visible mesh joins the volumetric shadow renderers, and the reflected units when mirror
    // reflectable. It also joins the late units when it has transparent parts or a spot shadow.
    if (mesh_ && shadow == SHADOW_VOLUMETRIC && scene) scene->AddShadowRenderer(this);
    if (mirrorReflectable_ && scene) scene->AddReflectedUnit(this);
    if (mesh_ && (mesh_->HasTransparentParts() || shadow == SHADOW_SPOT) && manager) manager->AddLateUnit(this);
    return result;
}

} // namespace vlx
