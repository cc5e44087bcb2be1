#pragma once
// A mesh unit as the 3D module sees it: the ray cast of the host's mesh unit
// over the mesh object's world geometry, and the mesh object behind
// QueryInterface. Everything else is inert.
#include "vlx/IVLMesh.h"
#include "vlx/IVLUnitMesh.h"

namespace vl3dtest {

using namespace vlx;

class FakeMeshUnit : public IVLUnitMesh {
public:
    // The unit keeps the pointer as given and never releases it. With a null mesh, QueryInterface
    // reports no interface and IntersectRay returns 1.
    explicit FakeMeshUnit(IVLMesh* mesh) : mesh_(mesh) {}

    // Counts every IntersectRay call, including those made when the mesh is null, because the
    // increment comes before the null check.
    int casts = 0;

    int QueryInterface(const u64* id, void** out) override
    {
        // Only the IVLMesh id is answered, and only when a mesh is present. Every other case
        // clears out, so the caller never gets back a stale pointer.
        if (*id == IVLMesh::IID && mesh_) {
            *out = static_cast<IVLMesh*>(mesh_);
            return 0;
        }
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    // The first hit in index order, or the one nearest the origin; as the host's
    // unit, a triangle with a corner past the vertex list is passed over.
    int IntersectRay(const VLVector3* origin, const VLVector3* direction, VLVector3* hit, s32* triangle,
                     bool nearest) override
    {
        ++casts;
        // Returns 1 with no mesh, which differs from the 4 returned for a miss, so a caller can
        // tell the two apart.
        if (!mesh_) return 1;
        const std::vector<u32>& indices = *mesh_->GetIndices();
        const std::vector<VLVertex>& v = *mesh_->GetWorldVertices();
        // Holds the best squared distance so far. It starts far above any real distance, so the
        // first hit is always taken.
        double best = 1e300;
        bool found = false;
        // Reads whole triples only; one or two trailing indices are ignored.
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            // A triangle whose index points past the vertex list is skipped, not treated as a miss
            // of the whole cast.
            if (indices[t] >= v.size() || indices[t + 1] >= v.size() || indices[t + 2] >= v.size()) continue;
            const VLVector3 a{v[indices[t]].x, v[indices[t]].y, v[indices[t]].z};
            const VLVector3 b{v[indices[t + 1]].x, v[indices[t + 1]].y, v[indices[t + 1]].z};
            const VLVector3 c{v[indices[t + 2]].x, v[indices[t + 2]].y, v[indices[t + 2]].z};
            VLVector3 p;
            if (!IntersectLineTriangle(a, b, c, *origin, *direction, p)) continue;
            // The line hit p is kept only if all three SameSide tests pass. Each test pairs one
            // edge with the corner opposite it.
            if (!SameSide(p, b, a, c) || !SameSide(p, a, b, c) || !SameSide(p, a, c, b)) continue;
            const VLVector3 d = VectorSubtract(p, *origin);
            // Squared distance is enough because it is only compared, so no square root is needed.
            const double distance = VectorDot(d, d);
            // Because the test is >=, a later triangle at exactly the same distance does not
            // replace an earlier one.
            if (nearest && distance >= best) continue;
            best = distance;
            found = true;
            if (hit) *hit = p;
            // The triangle number is the triple's position: t = 6 gives triangle 2.
            if (triangle) *triangle = s32(t / 3);
            // Without nearest, the first accepted triangle in index order ends the search.
            if (!nearest) break;
        }
        // On a miss, hit and triangle are left untouched.
        return found ? 0 : 4;
    }

    // Reference counts are fixed at 1 and nothing is deleted, so the unit lives exactly as long as
    // whoever constructed it.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int GetClassIndex() override { return -1; }
    const u64* GetClassUid() override { return &uid_; }
    int SetEnabled(bool) override { return 0; }
    bool IsParentEnabled() override { return true; }
    bool IsVisible() override { return true; }
    bool IsDrawn() override { return true; }
    int GetIndex() override { return -1; }
    IVLExternal* GetExternal() override { return nullptr; }
    int GetParent() override { return -1; }
    int SetParent(int) override { return 0; }
    bool IsKindOf(const u64*) override { return false; }
    VLUnitRefArray* GetChildren() override { return nullptr; }
    int AddLinker(IVLLinker*) override { return 0; }
    int RemoveLinker(IVLLinker*) override { return 0; }
    u32 GetFlags() override { return 0; }
    int SetFlags(u32) override { return 0; }
    int CallScript(const char*, int, const SScriptArg*, SScriptArg*) override { return 0; }
    int RaiseError(int) override { return 0; }
    const std::string* GetName() override { return &name_; }
    int SetModified() override { return 0; }
    int SetDrawable(bool) override { return 0; }
    int GetOwnerIndex() override { return -1; }
    int SetOwnerIndex(int) override { return 0; }
    int SetRenderList(int) override { return 0; }
    int GetRenderList() override { return 0; }
    int Draw() override { return 0; }
    int DrawOverlay() override { return 0; }
    int SetUpdateList(int) override { return 0; }
    int Reserved29(int, int, int) override { return 0; }
    bool Pick(const int*, float*, IVLUnit*) override { return false; }
    int SetAttributeByName(const std::string*, const char*) override { return 1; }
    // Position, rotation, scale and their animated forms all point at the same zero_ member.
    const VLVector3* GetPosition() override { return &zero_; }
    int SetPosition(const VLVector3*) override { return 0; }
    const VLVector3* GetRotation() override { return &zero_; }
    int SetRotation(const VLVector3*) override { return 0; }
    const VLVector3* GetScale() override { return &zero_; }
    int SetScale(const VLVector3*) override { return 0; }
    // Hands back the caller's matrix without writing to it.
    VLMatrix4* GetWorldMatrix(VLMatrix4* out) override { return out; }
    int SetWorldMatrix(const VLMatrix4*) override { return 0; }
    int AttachToMesh(IVLUnknown*, const std::string&) override { return 1; }
    int DetachFromMesh() override { return 0; }
    IVLUnitMesh* GetAttachedMesh() override { return nullptr; }
    int SyncFromObject() override { return 0; }
    IVLUnitRef* GetShader() override { return nullptr; }
    int GetChannelAnimation(int) override { return -1; }
    int SetAnimation(int, const VLAnimationParams*) override { return 1; }
    int StopChannel(int, const VLAnimationParams*) override { return 0; }
    int SetAnimationSpeed(int, float) override { return 1; }
    int GetChannelTime(int, float*) override { return 1; }
    int SetChannelTime(int, float) override { return 1; }
    int GetAnimationDuration(int, float*) override { return 1; }
    const VLBox* UpdateBounds() override { return &box_; }
    int GetAnimationIndex(const std::string&) override { return -1; }
    int GetAnimationName(std::string* out, int) override
    {
        out->clear();
        return 1;
    }
    float GetIllumination() override { return 1; }
    int SetIllumination(float) override { return 0; }
    float GetTransitionDelay() override { return 0; }
    int SetTransitionDelay(float) override { return 0; }
    const VLTransform* GetBaseTransform() override { return &transform_; }
    const VLVector3* GetAnimatedPosition() override { return &zero_; }
    const VLVector3* GetAnimatedRotation() override { return &zero_; }
    const VLVector3* GetAnimatedScale() override { return &zero_; }
    int SetBlendshapeWeight(const std::string&, float) override { return 1; }
    const VLRenderStates* GetMaterialOverride() override { return nullptr; }

private:
    IVLMesh* mesh_;
    u64 uid_ = 0;
    std::string name_;
    VLVector3 zero_;
    VLBox box_{};
    VLTransform transform_;
};

} // namespace vl3dtest
