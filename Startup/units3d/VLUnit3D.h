#pragma once
// The base of every unit placed in 3D space (class "Unit3D"): position,
// Euler rotation and scale, handed on at once to the 3D object of the device
// or of the 3D module that stands for the unit, when it has one.
#include "units/VLUnit.h"
#include "vlx/IVLUnit3D.h"

namespace vlx {

class IVLObject3D;
class IVLUnknownRef;
class VLUnitFactory;

class VLUnit3D : public VLUnit, public virtual IVLUnit3D {
public:
    static constexpr u64 kClassUid = 0x001BFA31A4A1E5E8ull;
    static constexpr u64 kPositionUid = 0x006DC45310AD9600ull;
    static constexpr u64 kRotationUid = 0x005AB8D010EF8FA0ull;
    static constexpr u64 kScaleUid = 0x0001C21774263F56ull;
    static constexpr u64 kAutoClippedUid = 0x0053D5119F1CF8F0ull;
    // The class whose units a 3D unit can follow.
    static constexpr u64 kMeshClassUid = 0x005FFDDAD7109E30ull;

    VLUnit3D() = default;

    // Declares "Unit3D" under "Unit"; its class index, -1 when refused.
    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnit3D, then the unit's.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnit3D
    const VLVector3* GetPosition() override { return &position_; }
    int SetPosition(const VLVector3* position) override;
    const VLVector3* GetRotation() override { return &rotation_; }
    int SetRotation(const VLVector3* rotation) override;
    const VLVector3* GetScale() override { return &scale_; }
    int SetScale(const VLVector3* scale) override;
    VLMatrix4* GetWorldMatrix(VLMatrix4* out) override;
    int SetWorldMatrix(const VLMatrix4* matrix) override;
    int AttachToMesh(IVLUnknown* mesh, const std::string& name) override;
    int DetachFromMesh() override;
    IVLUnitMesh* GetAttachedMesh() override;
    int SyncFromObject() override;

    // VLUnit
    int Init() override;
    int Close() override;
    int Reset() override;
    // The script's "OnUpdate", then the 3D object follows the joint the unit is attached to.
    int Update(float dt) override;
    // The base submission, then the auto-clip sphere of a visible unit that
    // takes part in the camera's auto clip.
    int SubmitForRender(bool* keepGoing, int layerIndex) override;

    // Hand the value to the 3D object; nothing while the values come back from it.
    virtual int ApplyPosition();
    virtual int ApplyRotation();
    virtual int ApplyScale();

    IVLObject3D* Object3D() const { return object_; }
    bool IsAutoClipped() const { return autoClipped_; }
    int AttachedMeshIndex() const { return attachedMesh_; }
    int AttachedJoint() const { return attachedJoint_; }

protected:
    // The unit takes over the caller's reference to the object; null forgets it.
    void SetObject3D(IVLObject3D* object, IVLUnknownRef* reference);
    void ReleaseObject3D();
    // The sphere {x, y, z, radius} the camera's auto clip keeps in view; false
    // for none. Here a point at the unit's position.
    virtual bool AutoClipSphere(float* sphere);

    VLVector3 position_;
    VLVector3 rotation_;
    VLVector3 scale_{1, 1, 1};
    bool autoClipped_ = true;

private:
    // Runs the push to the object with pushing marked.
    template <class Push>
    int PushToObject(Push push);
    void FollowJoint();
    VLUnit* AttachedMeshUnit() const;

    IVLObject3D* object_ = nullptr;
    IVLUnknownRef* objectRef_ = nullptr;
    s32 attachedMesh_ = -1;
    s32 attachedJoint_ = 0;
    u64 attachedGeneration_ = 0;
    bool pushEnabled_ = true;
    bool pulling_ = false;
};

} // namespace vlx
