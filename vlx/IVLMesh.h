#pragma once
#include <string>
#include <vector>
#include "IVLObject3D.h"
#include "IVLUnknownRef.h"
#include "VLAnimationEvent.h"
#include "VLAnimationInfo.h"
#include "VLBlendshapeTargetRef.h"
#include "VLIds.h"
#include "VLMath.h"

namespace vlx {

class IVLResourceTexture;

// Bits of IVLMesh::SetDebugFlags.
enum VLMeshDebugFlag : u32 {
    VL_MESH_DEBUG_SKELETON = 0x2,
    VL_MESH_DEBUG_WIREFRAME = 0x4,
    VL_MESH_DEBUG_EDGES = 0x8,
};

// A drawable instance of a mesh file (IVL3D::CreateMesh): its pose, the
// animations it plays on numbered channels, its blendshapes and textures.
// Times are seconds where the interface names them; channel and animation
// indices past the end of their lists are refused with 1 (or an empty answer).
// Geometry lists are 32-bit so that large meshes never wrap.
class IVLMesh : public virtual IVLObject3D, public IVLUnknownRef {
public:
    static constexpr u64 IID = VLID_IVLMesh;
    static constexpr u32 kNoTriangle = 0xFFFFFFFFu;

    virtual int ResetAnimations() = 0;
    virtual int UpdateAnimation(float dt) = 0;
    virtual int Render(bool transparentPass) = 0;
    virtual int RenderShadow() = 0;
    virtual bool HasTransparentParts() = 0;
    virtual int AddAnimation(const std::string& file) = 0;
    virtual int GetAnimationCount() = 0;
    virtual int RemoveAnimation(int index) = 0;
    virtual int GetAnimationInfo(int index, VLAnimationInfo* out) = 0;
    virtual int SetChannelAnimation(int channel, int animation) = 0;
    virtual float GetChannelWeight(int channel) = 0;
    virtual int SetChannelWeight(int channel, float weight, float transition) = 0;
    virtual int SetChannelSpeed(int channel, float speed, float transition) = 0;
    virtual int GetChannelTime(int channel, float* seconds) = 0;
    virtual int SetChannelTime(int channel, float seconds) = 0;
    virtual int SetChannelLoop(int channel, bool loop) = 0;
    virtual int SetChannelActive(int channel, bool active) = 0;
    // Null for a channel that does not exist.
    virtual const VLTransform* GetChannelTransform(int channel) = 0;
    virtual int SetChannelTransform(int channel, const VLTransform* transform) = 0;
    // Re-bases every channel on the inverse of this channel's transform.
    virtual int ResetChannelTransform(int channel) = 0;
    virtual int GetAnimationDuration(int animation, float* seconds) = 0;
    virtual int GetChannelRootTransform(VLTransform* out, int channel) = 0;
    virtual bool IsChannelFinished(int channel) = 0;
    virtual int GetRootTransform(VLTransform* out) = 0;
    virtual bool HasSkeleton() = 0;
    virtual int AddAnimationEvent(const VLAnimationEvent& event) = 0;
    virtual int RemoveAnimationEvent(int animation, const std::string& name) = 0;
    virtual int RemoveAllAnimationEvents(int animation) = 0;
    // The events passed in the last update.
    virtual int GetChannelEventCount(int channel) = 0;
    virtual int GetChannelEvent(int channel, int index, VLAnimationEvent* out) = 0;
    virtual int GetJointTransform(VLTransform* out, int joint) = 0;
    virtual int GetJointBindTransform(VLTransform* out, int joint) = 0;
    virtual int FindJoint(const std::string& name) = 0;
    // 0, or 4 when no locator, attachment, joint or subset has the name.
    virtual int GetNodeTransform(const std::string& name, VLTransform* out) = 0;
    virtual int AddBlendshape(const std::string& file) = 0;
    virtual int GetBlendshapeCount() = 0;
    virtual int RemoveBlendshape(int index) = 0;
    // The blendshape file's path; empty for a bad index.
    virtual std::string GetBlendshapeName(int index) = 0;
    virtual int FindBlendshapeTarget(VLBlendshapeTargetRef* out, const std::string& name) = 0;
    virtual int SetBlendshapeWeight(const VLBlendshapeTargetRef& target, float weight) = 0;
    virtual int GetBlendshapeTargetNames(std::vector<std::string>* out) = 0;
    // The triangles of all subsets over the vertices of GetWorldVertices.
    virtual const std::vector<u32>* GetIndices() = 0;
    virtual const std::vector<VLVertex>* GetWorldVertices() = 0;
    // Per triangle edge (0-1, 1-2, 2-0) the other triangle sharing it, or kNoTriangle.
    virtual const std::vector<u32>* GetTriangleAdjacency() = 0;
    virtual const VLBox* GetWorldBoundingBox() = 0;
    // Centre x, y, z and radius.
    virtual const float* GetWorldBoundingSphere() = 0;
    virtual int SetDebugFlags(u32 flags) = 0;
    virtual float GetIllumination() = 0;
    virtual int SetIllumination(float illumination) = 0;
    virtual int LoadTextures() = 0;
    virtual int ReleaseTextures() = 0;
    virtual int ReplaceTexture(const std::string& name, const std::string& newName) = 0;
    // The textures are used, not referenced.
    virtual int SetTextures(const std::vector<IVLResourceTexture*>* textures) = 0;
    virtual int SetMaterialOverride(const VLMaterial* material) = 0;
    virtual int SetFrozen(bool frozen) = 0;
    virtual int SetVolumetricShadow(bool on) = 0;

protected:
    ~IVLMesh() = default;
};

} // namespace vlx
