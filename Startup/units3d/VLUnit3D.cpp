/*
 * Keeps a unit's position, rotation and scale and pushes each change to the unit's 3D object
 * through PushToObject, whether it comes from the setters, from the attribute change callbacks or
 * from SyncFromObject. While a push runs, pushEnabled_ is false, so an object notification raised
 * by that push makes SyncFromObject return at once. While SyncFromObject reads the object's values
 * back, pulling_ is true, so the Apply methods push nothing but still run the overrides of
 * subclasses. A unit attached to a mesh joint stores the mesh's index, generation and joint, and
 * Update places the object on that joint each frame. SetObject3D takes over one reference, which
 * ReleaseObject3D and Close let go.
 */
#include "VLUnit3D.h"
#include "VLUnit3DScriptMethods.h"
#include "scene/VLSceneManager.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLObject3D.h"
#include "vlx/IVLUnknownRef.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// Null for targets that are not 3D units, so the callbacks below do nothing on other classes.
VLUnit3D* As3D(IVLUnknown* target) { return dynamic_cast<VLUnit3D*>(target); }

// Attribute change callbacks: the edited field is already written at the row's offset, so the
// Apply method only has to hand it on to the object.
void PositionChanged(IVLUnknown* target)
{
    if (VLUnit3D* unit = As3D(target)) unit->ApplyPosition();
}
void RotationChanged(IVLUnknown* target)
{
    if (VLUnit3D* unit = As3D(target)) unit->ApplyRotation();
}
void ScaleChanged(IVLUnknown* target)
{
    if (VLUnit3D* unit = As3D(target)) unit->ApplyScale();
}

} // namespace

VLUnit* VLUnit3D::Create() { return new VLUnit3D(); }

// The parent class "Unit" must already be declared. Attribute rows and script methods are added
// only after the registration succeeded; otherwise the result is -1.
int VLUnit3D::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Unit3D";
    infos.description = "Base class for 3D unit classes";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnit3D::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    // Each row gives the name, type, offset of the field, number of components, change callback
    // and uid. AutoClipped needs no callback because SubmitForRender reads it every frame.
    const VLAttributeRow rows[] = {
        {"Position~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnit3D, position_), 3, &PositionChanged, kPositionUid},
        {"Rotation~X~Y~Z", ATTRIBUTE_F32_ROTATION, VL_ATTRIBUTE_OFFSET(VLUnit3D, rotation_), 3, &RotationChanged,
         kRotationUid},
        {"Scale~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnit3D, scale_), 3, &ScaleChanged, kScaleUid},
        {"AutoClipped", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnit3D, autoClipped_), 1, nullptr, kAutoClippedUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    VLUnit3DScriptMethods::Register(classIndex);
    return classIndex;
}

// A closed unit no longer hands out its IVLUnit3D face and answers only with what the base class
// gives.
int VLUnit3D::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnit3D::IID && !IsClosed()) {
        *out = static_cast<IVLUnit3D*>(this);
        return 0;
    }
    return VLUnit::QueryInterface(id, out);
}

// ---------------------------------------------------------------- values

int VLUnit3D::SetPosition(const VLVector3* position)
{
    // Stored first, so the push and any subclass reaction read the new value; the result is always
    // 0.
    position_ = *position;
    ApplyPosition();
    return 0;
}

int VLUnit3D::SetRotation(const VLVector3* rotation)
{
    rotation_ = *rotation;
    ApplyRotation();
    return 0;
}

int VLUnit3D::SetScale(const VLVector3* scale)
{
    scale_ = *scale;
    ApplyScale();
    return 0;
}

template <class Push>
int VLUnit3D::PushToObject(Push push)
{
    // No push while the values are coming back from the object. Without an object only the stored
    // value counts, and GetWorldMatrix then builds its matrix from it.
    if (pulling_ || !object_) return 0;
    // Marks the push, so that a SyncFromObject triggered by the object during this call returns
    // instead of reading a half-applied change.
    pushEnabled_ = false;
    push(object_);
    pushEnabled_ = true;
    return 0;
}

int VLUnit3D::ApplyPosition()
{
    return PushToObject([this](IVLObject3D* object) {
        VLFloat3 p;
        Vector3ToArray(position_, p);
        object->SetPosition(&p);
    });
}

int VLUnit3D::ApplyRotation()
{
    return PushToObject([this](IVLObject3D* object) {
        VLFloat3 r;
        Vector3ToArray(rotation_, r);
        object->SetRotation(&r);
    });
}

int VLUnit3D::ApplyScale()
{
    return PushToObject([this](IVLObject3D* object) {
        VLFloat3 s;
        Vector3ToArray(scale_, s);
        object->SetScale(&s);
    });
}

// With an object, its 16 matrix floats are copied as they are. Without one, the matrix is built
// from the stored rotation, position and scale.
VLMatrix4* VLUnit3D::GetWorldMatrix(VLMatrix4* out)
{
    if (object_) {
        const VLFloat16* m = object_->GetMatrix();
        for (int i = 0; i < 16; ++i) out->m[i] = (*m)[i];
    } else {
        *out = BuildWorldMatrix(rotation_, position_, scale_);
    }
    return out;
}

int VLUnit3D::SetWorldMatrix(const VLMatrix4* matrix)
{
    // Without an object, nothing changes and the stored values stay as they were.
    if (!object_) return 0;
    pushEnabled_ = false;
    object_->SetMatrix(&matrix->m);
    pushEnabled_ = true;
    // The object decomposes the matrix, and position and rotation are read back from it; scale_ is
    // not updated here.
    position_ = Vector3FromArray(*object_->GetPosition());
    rotation_ = Vector3FromArray(*object_->GetRotation());
    return 0;
}

// The object told the unit that it moved by itself: the values come back
// without being pushed again, but the subclasses' reactions still run.
int VLUnit3D::SyncFromObject()
{
    // Returns while one of the unit's own pushes runs, so its echo is not read back.
    if (!pushEnabled_ || !object_) return 0;
    // With pulling_ set, each Apply below skips the push but still runs the subclass overrides,
    // such as a camera's view or a mirror's plane.
    pulling_ = true;
    position_ = Vector3FromArray(*object_->GetPosition());
    ApplyPosition();
    rotation_ = Vector3FromArray(*object_->GetRotation());
    ApplyRotation();
    scale_ = Vector3FromArray(*object_->GetScale());
    ApplyScale();
    pulling_ = false;
    return 0;
}

// ---------------------------------------------------------------- following a mesh

int VLUnit3D::AttachToMesh(IVLUnknown* mesh, const std::string& name)
{
    // The argument needs both a mesh face and a unit face; null or anything else gives 1.
    IVLMesh* object = mesh ? QueryInterfaceT<IVLMesh>(mesh) : nullptr;
    IVLUnit* unit = mesh ? QueryInterfaceT<IVLUnit>(mesh) : nullptr;
    if (!object || !unit) return 1;
    const int joint = object->FindJoint(name);
    // 4 is the result the script methods report as a missing node.
    if (joint == -1) return 4;
    attachedJoint_ = joint;
    attachedMesh_ = unit->GetIndex();
    // The generation tells this mesh apart from a later unit made in the same index slot;
    // AttachedMeshUnit compares it.
    attachedGeneration_ = VLUnit::Of(unit)->Generation();
    // Update, and with it FollowJoint, must run every frame for the unit to follow the joint.
    SetUpdateEveryFrame();
    return 0;
}

// A joint index that the mesh's current file does not have (another file
// was loaded since) is refused by the mesh, and the frame is skipped.
void VLUnit3D::FollowJoint()
{
    if (!object_) return;
    VLUnit* unit = AttachedMeshUnit();
    IVLMesh* mesh = unit ? QueryInterfaceT<IVLMesh>(unit) : nullptr;
    // A mesh that was detached, closed or replaced gives null, and the unit stays where it was.
    if (!mesh) return;
    VLTransform joint, bind;
    if (mesh->GetJointTransform(&joint, attachedJoint_) != 0 ||
        mesh->GetJointBindTransform(&bind, attachedJoint_) != 0)
        return;
    VLMatrix4 meshMatrix;
    const VLFloat16* m = mesh->GetMatrix();
    for (int i = 0; i < 16; ++i) meshMatrix.m[i] = (*m)[i];
    // The joint's transform is composed with the mesh unit's own world transform, so the position
    // pushed is in world space.
    const VLTransform world = ComposeTransform(TransformFromMatrix(meshMatrix), joint);
    // The rotation pushed comes from the difference to the joint's bind transform, not from the
    // joint's world rotation itself.
    const VLTransform turn = TransformDifference(world, bind);
    // Only the object moves: position_ and rotation_ keep their values, and the scale is not
    // touched.
    PushToObject([&](IVLObject3D* object) {
        VLFloat3 p, r;
        Vector3ToArray(world.translation, p);
        object->SetPosition(&p);
        // The object takes Euler angles, so the quaternion goes through a matrix first.
        Vector3ToArray(MatrixToEuler(MatrixFromQuaternion(turn.rotation)), r);
        object->SetRotation(&r);
    });
}

int VLUnit3D::Update(float dt)
{
    // The base update runs first, so a position the script pushes in OnUpdate is overwritten on
    // the object by the joint placement in the same frame.
    const int result = VLUnit::Update(dt);
    // A unit closed during its own update does not follow any more.
    if (!IsClosed()) FollowJoint();
    return result;
}

int VLUnit3D::DetachFromMesh()
{
    // With -1, AttachedMeshUnit returns null, so FollowJoint stops here without the joint or the
    // generation being cleared.
    attachedMesh_ = -1;
    return 0;
}

// The mesh the unit follows: the one it was attached to, not another unit
// made since in the slot a closed mesh left.
VLUnit* VLUnit3D::AttachedMeshUnit() const
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // Gives null when the unit was never attached, was detached, or when the stored index no
    // longer names a unit.
    if (attachedMesh_ == -1 || !factory || !factory->IsUnitIndexValid(attachedMesh_)) return nullptr;
    VLUnit* unit = factory->GetUnitObject(attachedMesh_);
    // Example: the mesh at index 5 is closed and a new unit takes index 5 with another generation,
    // so the result is null.
    return unit && unit->Generation() == attachedGeneration_ ? unit : nullptr;
}

IVLUnitMesh* VLUnit3D::GetAttachedMesh()
{
    VLUnit* mesh = AttachedMeshUnit();
    void* face = nullptr;
    const u64 id = VLID_IVLUnitMesh;
    if (!mesh || mesh->QueryInterface(&id, &face) != 0) return nullptr;
    return static_cast<IVLUnitMesh*>(face);
}

// ---------------------------------------------------------------- life

void VLUnit3D::SetObject3D(IVLObject3D* object, IVLUnknownRef* reference)
{
    // Any earlier object is released first, so at most one reference is held.
    ReleaseObject3D();
    object_ = object;
    objectRef_ = reference;
}

void VLUnit3D::ReleaseObject3D()
{
    // The fields are cleared before Release, so anything the release triggers already sees no
    // object.
    IVLUnknownRef* reference = objectRef_;
    object_ = nullptr;
    objectRef_ = nullptr;
    if (reference) reference->Release();
}

int VLUnit3D::Init()
{
    // The base Init runs first, then the 3D defaults: no offset, no rotation, scale 1, and no mesh
    // attached.
    const int result = VLUnit::Init();
    position_ = {0, 0, 0};
    rotation_ = {0, 0, 0};
    scale_ = {1, 1, 1};
    OrFlags(UNIT_3D);
    attachedMesh_ = -1;
    attachedJoint_ = 0;
    object_ = nullptr;
    objectRef_ = nullptr;
    pushEnabled_ = true;
    pulling_ = false;
    autoClipped_ = true;
    return result;
}

int VLUnit3D::Close()
{
    // The object is let go before the base Close.
    ReleaseObject3D();
    return VLUnit::Close();
}

int VLUnit3D::Reset()
{
    // A reset drops the mesh attachment and clears both push flags; position, rotation, scale and
    // the object stay.
    const int result = VLUnit::Reset();
    attachedMesh_ = -1;
    pushEnabled_ = true;
    pulling_ = false;
    return result;
}

int VLUnit3D::SubmitForRender(bool* keepGoing, int layerIndex)
{
    const int result = VLUnit::SubmitForRender(keepGoing, layerIndex);
    // Only a visible unit with AutoClipped set contributes to the camera's auto clip.
    if (!autoClipped_ || !IsVisible()) return result;
    VLSceneManager* scene = VLSceneManager::Instance();
    float sphere[4];
    // A subclass whose AutoClipSphere returns false contributes nothing.
    if (scene && AutoClipSphere(sphere)) scene->AddAutoClipSphere(sphere);
    return result;
}

bool VLUnit3D::AutoClipSphere(float* sphere)
{
    sphere[0] = position_.x;
    sphere[1] = position_.y;
    sphere[2] = position_.z;
    // Radius 0: the unit counts as a point.
    sphere[3] = 0.0f;
    return true;
}

} // namespace vlx
