/*
 * Creates a mirror object of the 3D module in Init and gives it to the 3D base as the unit's
 * object, keeping mirror_ as a typed view of it. Position and rotation changes first push to the
 * object, then recompute plane_ from the object's matrix. The scene manager reads plane_ and the
 * mirror number through the VLSceneMirror methods. The Size, Mask and Transparent attributes reach
 * the mirror object through their callbacks. Every frame in which the unit is visible, it
 * registers with the scene manager and keeps the number it gets, which DrawMirrorPass hands to the
 * object's Render. Pick meets the camera ray with plane_ and tests the hit against the quad in
 * local space.
 */
#include "VLUnit3DMirror.h"
#include <cmath>
#include "VLUnitRefTarget.h"
#include "VLUnitTexture.h"
#include "core/HostCore.h"
#include "editor/VLEditorContext.h"
#include "editor/VLUnit3DMirrorEditor.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "units/VLAttributeRow.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLMirror.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitShader.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// Attribute callbacks; targets that are not mirrors are ignored.
void SizeChanged(IVLUnknown* target)
{
    if (VLUnit3DMirror* mirror = dynamic_cast<VLUnit3DMirror*>(target)) mirror->ApplySize();
}

void MaskChanged(IVLUnknown* target)
{
    if (VLUnit3DMirror* mirror = dynamic_cast<VLUnit3DMirror*>(target)) mirror->ReloadMask();
}

void TransparentChanged(IVLUnknown* target)
{
    if (VLUnit3DMirror* mirror = dynamic_cast<VLUnit3DMirror*>(target)) mirror->ApplyTransparent();
}

} // namespace

VLUnit* VLUnit3DMirror::Create() { return new VLUnit3DMirror(); }

// The own "Shader" stands beside the one inherited from Display3D; lookups by
// name find the inherited one first, the surface draws with this one.
int VLUnit3DMirror::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Mirror";
    infos.description = "Class to create a planar 3D mirror that reflects the scene";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnit3DMirror::Create;
    // The parent class "Display3D" must already be declared; otherwise the result is -1.
    infos.parentIndex = factory->FindClassByName("Display3D");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Size~X~Y", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnit3DMirror, size_), 2, &SizeChanged, kSizeUid},
        {"Mask@Image file|*.TGA;*.BMP;*.JPG;*.JPEG", ATTRIBUTE_PATHS, VL_ATTRIBUTE_OFFSET(VLUnit3DMirror, maskPath_), 1,
         &MaskChanged, kMaskUid},
        {"Transparent", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnit3DMirror, transparent_), 1, &TransparentChanged,
         kTransparentUid},
        {"Shader", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnit3DMirror, mirrorShader_), 1, nullptr, kMirrorShaderUid,
         "Shader"},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnit3DMirror::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnit3DMirror::IID && !IsClosed()) {
        *out = static_cast<IVLUnit3DMirror*>(this);
        return 0;
    }
    return VLUnitDisplay3D::QueryInterface(id, out);
}

int VLUnit3DMirror::Init()
{
    // The base Init runs first, then the mirror's own fields are reset to a 1 by 1 quad with the
    // plane z = 0.
    const int result = VLUnitDisplay3D::Init();
    SetDrawable(true);
    device_ = nullptr;
    mirrorNumber_ = 0;
    mask_ = nullptr;
    mirror_ = nullptr;
    transparent_ = true;
    size_[0] = size_[1] = 1;
    plane_ = VLPlane{0, 0, 1, 0};
    // The shader reference belongs to this unit and to the mirror's Shader attribute; without a
    // factory it stays null.
    if (VLUnitFactory* factory = VLUnitFactory::Instance())
        mirrorShader_ = factory->CreateUnitRef(GetIndex(), &kMirrorShaderUid);
    IVL3D* module = HostQuery<IVL3D>();
    IVLMirror* mirror = nullptr;
    // Without the 3D module, or when it makes no mirror, mirror_ stays null and every method
    // guarded by it does nothing.
    if (!module || module->CreateMirror(&mirror) != 0 || !mirror) return kNo3DModule;
    mirror_ = mirror;
    // The mirror is both the object and its reference, so ReleaseObject3D in the base releases it.
    SetObject3D(mirror, mirror);
    mirror->SetSize(size_);
    device_ = HostQuery<IVLGraphicDevice3D>();
    InstallEditor<VLUnit3DMirrorEditor>();
    return result;
}

// The Display3D close is not run as it stands: the mirror object is let go
// here first, so that the base closes release the inherited references
// without releasing the object a second time.
int VLUnit3DMirror::Close()
{
    // mirror_ is cleared first because it views the object that ReleaseObject3D is about to
    // release.
    mirror_ = nullptr;
    ReleaseObject3D();
    ReleaseRef(&mirrorShader_);
    ReleaseUnitTexture(&mask_);
    return VLUnitDisplay3D::Close();
}

int VLUnit3DMirror::ApplySize()
{
    if (mirror_) mirror_->SetSize(size_);
    return 0;
}

int VLUnit3DMirror::ApplyTransparent()
{
    if (mirror_) mirror_->SetTransparent(transparent_);
    return 0;
}

int VLUnit3DMirror::ReloadMask()
{
    // The old mask is released and taken off the surface first, so a failed or skipped load leaves
    // the mirror without a mask.
    ReleaseUnitTexture(&mask_);
    if (mirror_) mirror_->SetTexture(nullptr);
    VLGraphic* graphic = VLGraphic::Instance();
    // No mask for an inactive unit, for a path of fewer than three characters, or without the
    // graphic module; the result is still 0.
    if (!IsActive() || maskPath_.size() < 3 || !graphic) return 0;
    IVLResourceTexture* mask = nullptr;
    // A failed load gives 1, and mask_ stays null.
    if (LoadUnitTexture(*graphic, GetIndex(), maskPath_, &mask) != 0 || !mask) return 1;
    mask_ = mask;
    if (mirror_) mirror_->SetTexture(mask_);
    return 0;
}

int VLUnit3DMirror::ApplyPosition()
{
    // The base push comes first, so the object's matrix already holds the new value when the plane
    // is recomputed.
    const int result = VLUnitDisplay3D::ApplyPosition();
    UpdatePlane();
    return result;
}

int VLUnit3DMirror::ApplyRotation()
{
    const int result = VLUnitDisplay3D::ApplyRotation();
    UpdatePlane();
    return result;
}

// The quad's normal (0, 1, 0) turned by the object's matrix; scale is left out.
void VLUnit3DMirror::UpdatePlane()
{
    if (!mirror_) return;
    // Entries 4 to 6 are the matrix's second row. They are normalised, so a scaled object still
    // gives a unit normal.
    const float* m = *mirror_->GetMatrix();
    const VLVector3 n = NormalizeVector({m[4], m[5], m[6]});
    // d places the plane through the unit's position. Example: n = (0, 1, 0) and position (0, 2,
    // 0) give d = -2, and a point (x, 2, z) satisfies dot + d = 0.
    plane_ = VLPlane{-VectorDot(n, position_), n.x, n.y, n.z};
}

int VLUnit3DMirror::SubmitForRender(bool* keepGoing, int layerIndex)
{
    const int result = VLUnitDisplay3D::SubmitForRender(keepGoing, layerIndex);
    VLSceneManager* scene = VLSceneManager::Instance();
    // The number can change from frame to frame; DrawMirrorPass uses the last one received.
    if (IsVisible() && scene) mirrorNumber_ = scene->AddMirror(this);
    return result;
}

bool VLUnit3DMirror::AutoClipSphere(float* sphere)
{
    VLUnit3D::AutoClipSphere(sphere);
    // The radius is the full diagonal of the quad. For example, a 3 by 4 quad gives 5, while its
    // corners lie 2.5 from the centre.
    sphere[3] = std::sqrt(size_[0] * size_[0] + size_[1] * size_[1]);
    return true;
}

// The own Shader unit's record is used whether or not that unit is active.
int VLUnit3DMirror::DrawMirrorPass(bool withMaterial)
{
    if (!mirror_) return 0;
    if (withMaterial) {
        // The Shader attribute's reference is resolved to its unit each time this pass runs.
        VLUnit* shader = TargetOf(mirrorShader_);
        IVLUnitShader* face = shader ? QueryInterfaceT<IVLUnitShader>(shader) : nullptr;
        if (face) {
            mirror_->SetMaterial(face->GetMaterial());
        } else {
            // Without a shader unit, or when that unit has no IVLUnitShader face, a default
            // material is set.
            VLMaterial defaults;
            DefaultMaterial(defaults);
            mirror_->SetMaterial(&defaults);
        }
    }
    // Without material the mirror object keeps whatever material it was last given; the flag is
    // also passed to Render.
    return mirror_->Render(mirrorNumber_, withMaterial);
}

bool VLUnit3DMirror::Pick(const int* point, float* distance, IVLUnit* camera)
{
    if (!mirror_) return false;
    IVLUnitCamera* face = EditorCamera(camera);
    // No camera face, no hit.
    if (!face) return false;
    VLSegment ray;
    if (face->ScreenToRay(point, &ray) != 0) return false;
    const VLVector3 from{ray.fromX, ray.fromY, ray.fromZ}, to{ray.toX, ray.toY, ray.toZ};
    // Only the segment the camera sees: not behind it, not past its far clip.
    const VLVector3 along = VectorSubtract(to, from);
    const float across = VectorDot(PlaneNormal(plane_), along);
    // across is 0 when the ray runs parallel to the plane: no hit.
    if (across == 0) return false;
    // Fraction of the segment at which the plane is reached. Example: from y = 5 to y = -5 with
    // the plane y = 0 gives across = -10 and part = -(5 + 0) / -10 = 0.5.
    const float part = -(VectorDot(PlaneNormal(plane_), from) + plane_.d) / across;
    // Written as a negation, so a NaN fraction is refused too.
    if (!(part >= 0 && part <= 1)) return false;
    const VLVector3 onPlane = VectorAdd(from, VectorScale(along, part));
    VLMatrix4 world, inverse;
    GetWorldMatrix(&world);
    // A matrix that cannot be inverted, for example with a zero scale, gives no hit.
    if (!InvertMatrix(world, inverse)) return false;
    VLVector3 local;
    // In local space the quad lies across x and z and is centred on the origin, which is why those
    // two axes are tested against half of Size.
    TransformPoint(inverse, onPlane, local);
    // Inside in both directions, so a size that is no number holds no point.
    if (!(std::fabs(local.x) <= size_[0] / 2 && std::fabs(local.z) <= size_[1] / 2)) return false;
    // The scene's pick keeps the nearest hit: without a distance a mirror could never win.
    if (distance) *distance = VectorDistance(from, onPlane);
    return true;
}

} // namespace vlx
