/*
 * Represents one drawable, reference-counted instance of a mesh over a shared VL3DMeshData,
 * holding one reference to each animation and blendshape resource it adds. Host calls store state
 * such as channel settings, blendshape weights through SetBlendshapeWeight (which sets
 * weightsDirty_), textures and flags. Private helpers turn that state into a pose, root motion,
 * per-subset blendshape offsets and CPU-blended vertices. The picking getters build indices_,
 * worldVertices_ and adjacency_ only when first asked, and rebuild them when the shared data's
 * replacement count moves past geometryReplacements_. A change of the world matrix recomputes only
 * the bounding sphere; the world vertices are checked against verticesWorld_ when next requested.
 */
#pragma once
#include <array>
#include <string>
#include <vector>
#include "VL3DMeshAnimation.h"
#include "VL3DMeshBlendshape.h"
#include "VL3DMeshTexture.h"
#include "VL3DObject.h"
#include "VL3DSubsetTexture.h"
#include "VL3DVertexDelta.h"
#include "VLAnimationChannel.h"
#include "vlx/IVLMesh.h"

namespace vlx {

class IVLGraphicDevice3D;
class IVLLog;
class IVLResourceManager;
class VL3DMeshData;
struct VL3DJointTrack;
struct VL3DSubset;

// One drawable instance of a mesh file. The file's data is shared; the pose,
// the channels, the blendshape weights, the textures and the vertices the CPU
// changes belong to the instance.
class VL3DMesh : public VL3DObject, public IVLMesh {
public:
    // references_ starts at 1, so whoever constructs the mesh already holds one reference.
    VL3DMesh();

    // Reads the mesh through the resource manager; its code on failure.
    int Load(const std::string& meshFile, u32 flags);

    int QueryInterface(const u64* id, void** out) override;
    // Returns the count after the increment.
    int AddRef() override { return ++references_; }
    int Release() override;

    int ResetAnimations() override;
    int UpdateAnimation(float dt) override;
    int Render(bool transparentPass) override;
    int RenderShadow() override;
    bool HasTransparentParts() override;
    int AddAnimation(const std::string& file) override;
    int GetAnimationCount() override { return static_cast<int>(animations_.size()); }
    int RemoveAnimation(int index) override;
    int GetAnimationInfo(int index, VLAnimationInfo* out) override;
    int SetChannelAnimation(int channel, int animation) override;
    float GetChannelWeight(int channel) override;
    int SetChannelWeight(int channel, float weight, float transition) override;
    int SetChannelSpeed(int channel, float speed, float transition) override;
    int GetChannelTime(int channel, float* seconds) override;
    int SetChannelTime(int channel, float seconds) override;
    int SetChannelLoop(int channel, bool loop) override;
    int SetChannelActive(int channel, bool active) override;
    const VLTransform* GetChannelTransform(int channel) override;
    int SetChannelTransform(int channel, const VLTransform* transform) override;
    int ResetChannelTransform(int channel) override;
    int GetAnimationDuration(int animation, float* seconds) override;
    int GetChannelRootTransform(VLTransform* out, int channel) override;
    bool IsChannelFinished(int channel) override;
    int GetRootTransform(VLTransform* out) override;
    bool HasSkeleton() override;
    int AddAnimationEvent(const VLAnimationEvent& event) override;
    int RemoveAnimationEvent(int animation, const std::string& name) override;
    int RemoveAllAnimationEvents(int animation) override;
    int GetChannelEventCount(int channel) override;
    int GetChannelEvent(int channel, int index, VLAnimationEvent* out) override;
    int GetJointTransform(VLTransform* out, int joint) override;
    int GetJointBindTransform(VLTransform* out, int joint) override;
    int FindJoint(const std::string& name) override;
    int GetNodeTransform(const std::string& name, VLTransform* out) override;
    int AddBlendshape(const std::string& file) override;
    // Counts every blendshape AddBlendshape accepted, including one none of whose targets fit a
    // subset.
    int GetBlendshapeCount() override { return static_cast<int>(blendshapes_.size()); }
    int RemoveBlendshape(int index) override;
    std::string GetBlendshapeName(int index) override;
    int FindBlendshapeTarget(VLBlendshapeTargetRef* out, const std::string& name) override;
    int SetBlendshapeWeight(const VLBlendshapeTargetRef& target, float weight) override;
    int GetBlendshapeTargetNames(std::vector<std::string>* out) override;
    const std::vector<u32>* GetIndices() override;
    const std::vector<VLVertex>* GetWorldVertices() override;
    const std::vector<u32>* GetTriangleAdjacency() override;
    const VLBox* GetWorldBoundingBox() override;
    // Points at worldSphere_, so a pointer taken once keeps showing the values OnMatrixChanged
    // later writes there.
    const float* GetWorldBoundingSphere() override { return worldSphere_; }
    int SetDebugFlags(u32 flags) override
    {
        // Stores the bits as given and always returns 0.
        debugFlags_ = flags;
        return 0;
    }
    float GetIllumination() override { return illumination_; }
    int SetIllumination(float illumination) override
    {
        illumination_ = illumination;
        return 0;
    }
    int LoadTextures() override;
    int ReleaseTextures() override;
    int ReplaceTexture(const std::string& name, const std::string& newName) override;
    int SetTextures(const std::vector<IVLResourceTexture*>* textures) override;
    int SetMaterialOverride(const VLMaterial* material) override;
    int SetFrozen(bool frozen) override
    {
        frozen_ = frozen;
        return 0;
    }
    int SetVolumetricShadow(bool on) override
    {
        volumetricShadow_ = on;
        return 0;
    }

    // Channels past this number are refused: scripts name them.
    static constexpr int kMaxChannels = 256;
    // Blendshapes and targets past these numbers are refused likewise.
    static constexpr int kMaxBlendshapes = 256;
    // These also bound how far SetBlendshapeWeight can grow blendshapeWeights_: at most 256 rows
    // of 4096 weights each.
    static constexpr int kMaxTargets = 4096;

protected:
    // Keeps the sphere returned by GetWorldBoundingSphere in step with every move.
    void OnMatrixChanged() override { UpdateWorldSphere(); }

private:
    // With a private destructor, outside code can neither delete the mesh nor make one on the
    // stack; it ends its use through Release.
    ~VL3DMesh() override;

    void Clear();
    // True for a negative index or one at or past the end of channels_; checked before any
    // channels_ access by index.
    bool BadChannel(int channel) const { return channel < 0 || channel >= static_cast<int>(channels_.size()); }
    // ComputeBlendshapeOffsets skips a channel whose animation fails this check, so such a channel
    // adds no blendshape weight.
    bool BadAnimation(int animation) const
    {
        return animation < 0 || animation >= static_cast<int>(animations_.size());
    }
    void LogWarning(const std::string& text) const;

    // Playback (animation side).
    void RecomputeAll();
    void ComputePose();
    void ComputeRootMotion();
    void ComputeBlendshapeOffsets();
    void ChannelModel(const VLAnimationChannel& channel, float time, bool withTransform,
                      std::vector<VLTransform>* model) const;
    VLTransform EvaluateTrack(const VL3DJointTrack& track, int joint, float time, bool loop, u32 length) const;
    void PassEvents(VLAnimationChannel& channel, const VL3DAnimationData& data, float oldSeconds,
                    float newSeconds) const;

    // Vertices the CPU changes.
    bool SubsetOnCpu(std::size_t subset) const;
    bool SubsetIsSkinnable(const VL3DSubset& s) const;
    // Some subset is blended on the CPU or by blendshapes, from copies of its vertices.
    bool NeedsVertexCopies() const;
    void UpdateSoftwareVertices();
    void SkinSubset(std::size_t index);
    void SkinShadowVertices(std::size_t index, const std::vector<VLMatrix4>& palette);
    void ComputeJointBox();
    void UpdateWorldSphere();
    void BuildSkeletonLines();

    // Drawing.
    VLMatrix4 SubsetWorld(const VL3DSubset& s) const;
    bool SubsetTransparent(const VL3DSubset& s) const;
    void DrawSubset(std::size_t index);
    void SetSubsetTextures(std::size_t index);
    void SetBonePalette(const VL3DSubset& s, const VLMatrix4& world);
    bool EnsurePayload();
    void ForgetReplacedGeometry();

    int references_ = 1;
    // AddBlendshape and EnsurePayload both refuse while this is null.
    VL3DMeshData* meshData_ = nullptr;
    std::string path_;
    std::vector<VL3DMeshAnimation> animations_;
    std::vector<VLAnimationChannel> channels_;
    std::vector<VL3DMeshBlendshape> blendshapes_;
    // Host weights indexed [blendshape][target], grown on demand by SetBlendshapeWeight and padded
    // with zeros; the rows are not tied to the size of blendshapes_.
    std::vector<std::vector<float>> blendshapeWeights_;
    // Per subset, the summed position and normal offsets; sized to the subset's vertex count when
    // some target touched it in the last pass, otherwise empty.
    std::vector<std::vector<VL3DVertexDelta>> subsetDeltas_;
    std::vector<VLTransform> poseTransforms_;
    std::vector<VLMatrix4> poseMatrices_;
    VLTransform rootTransform_;
    std::vector<std::vector<u8>> cpuVertices_;
    std::vector<std::vector<u8>> cpuShadowVertices_;
    std::vector<bool> skinnable_;
    VLMaterial materialOverride_;
    std::vector<std::vector<VL3DSubsetTexture>> subsetTextures_;
    std::vector<VL3DMeshTexture> meshTextures_;
    u32 debugFlags_ = 0;
    float illumination_ = 1.0f;
    bool frozen_ = false;
    bool volumetricShadow_ = false;
    bool poseDirty_ = false;
    // Set by SetBlendshapeWeight whenever a host weight is written.
    bool weightsDirty_ = false;
    VLBox jointBox_;
    VLBox worldBox_;
    float worldSphere_[4] = {0, 0, 0, 0};
    std::vector<u32> indices_;
    std::vector<VLVertex> worldVertices_;
    std::vector<u32> adjacency_;
    // Each flag is set once its list has been built; a false flag after a getter returns means the
    // payload could not be had and the list is empty.
    bool indicesBuilt_ = false, verticesBuilt_ = false, adjacencyBuilt_ = false;
    // The data's replacement count the picking geometry was built from.
    u32 geometryReplacements_ = 0;
    // The world matrix the world vertices were built with.
    VLMatrix4 verticesWorld_;
    std::vector<std::array<float, 6>> skeletonLines_;
    std::vector<VLTransform> localBind_;
    // Scratch of the pose, the drawing and the skinning, kept to spare
    // allocations in every frame.
    std::vector<VLTransform> model_;
    std::vector<VLTransform> accumulated_;
    std::vector<VLMatrix4> palette_;
    // One flag per subset, marking the subsets some target reached in the current
    // ComputeBlendshapeOffsets pass.
    std::vector<bool> touched_;
};

} // namespace vlx
