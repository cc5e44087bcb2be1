#pragma once
// A mesh of the 3D module placed in the scene (class "Mesh"): the unit owns
// one mesh object made from its mesh file, hands it the unit's transform,
// textures, material, blendshapes and animations, draws it in the normal,
// late, mirror and shadow passes, answers ray picks against its triangles,
// casts and receives shadow spots, and plays animation channels with
// cross-fades, loops and script events.
#include <string>
#include <vector>
#include "VLMeshChannel.h"
#include "VLUnitDisplay3D.h"
#include "scene/VLSceneMeshTarget.h"
#include "vlx/IVLShadowRenderer.h"
#include "vlx/IVLUnitMesh.h"
#include "vlx/VLAnimationInfo.h"

namespace vlx {

class IVL3D;
class IVLDecal;
class IVLGraphicDevice3D;
class IVLMesh;
class IVLMeshAnimationListener;
class IVLResourceTexture;
struct VLAnimationEvent;

class VLUnitMesh : public VLUnitDisplay3D,
                   public virtual IVLUnitMesh,
                   public IVLShadowRenderer,
                   public VLSceneMeshTarget {
public:
    static constexpr u64 kClassUid = 0x005FFDDAD7109E30ull;
    static constexpr u64 kMeshUid = 0x005EDEA36D80E3C8ull;
    static constexpr u64 kTexturesUid = 0x005A60F41F65E404ull;
    static constexpr u64 kBlendshapesUid = 0x003D8F626D308030ull;
    static constexpr u64 kAnimationsUid = 0x00476E94DD1E07B8ull;
    static constexpr u64 kShadowTypeUid = 0x00341F5E6B8DFF18ull;
    static constexpr u64 kShadowSpotUid = 0x002DAD1F72A27100ull;
    static constexpr u64 kTransitionDelayUid = 0x002B95437582BB1Eull;
    static constexpr u64 kAnimationSpeedUid = 0x003D2A3B49139072ull;
    static constexpr u64 kAutoAnimationUid = 0x000A761DE7B7A4FDull;
    static constexpr u64 kMirrorReflectableUid = 0x001198D9B78F1D70ull;
    static constexpr u64 kAnimationLoopUid = 0x00681D279CA39DE4ull;
    static constexpr u64 kAnimatedInvisibleUid = 0x00612C8538CDCC8Cull;
    static constexpr u64 kIlluminationUid = 0x00101D6D6604FD00ull;
    static constexpr u64 kFrozenUid = 0x001D58C0FFE8B252ull;
    static constexpr u64 kAnimatedPositionUid = 0x001ADA95C8170BE2ull;
    static constexpr u64 kAnimatedRotationUid = 0x0043323B9ACA2788ull;
    static constexpr u64 kAnimatedScaleUid = 0x001BFE61FA2534B1ull;
    static constexpr u64 kDebugFlagsUid = 0x0036E07AA514E110ull;
    static constexpr u64 kBlendshapeNamesUid = 0x0065208FF75973E8ull;
    static constexpr u64 kTextureSpriteUid = 0x006ED75DCE772EF0ull;

    enum ShadowType : s32 { SHADOW_NONE = 0, SHADOW_SPOT = 1, SHADOW_VOLUMETRIC = 2, SHADOW_AUTO = 3 };
    // Why an animation ended ("OnEndAnimation"'s second argument).
    enum EndReason : int { END_FINISHED = 0, END_REPLACED = 1, END_STOPPED = 2 };

    VLUnitMesh() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitMesh; IVLMesh (the mesh object) while one is loaded; then as a drawn 3D unit.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnitMesh
    int IntersectRay(const VLVector3* origin, const VLVector3* direction, VLVector3* hit, s32* triangle,
                     bool nearest) override;
    int GetChannelAnimation(int channel) override;
    int SetAnimation(int channel, const VLAnimationParams* params) override;
    int StopChannel(int channel, const VLAnimationParams* params) override;
    int SetAnimationSpeed(int animation, float factor) override;
    int GetChannelTime(int channel, float* seconds) override;
    int SetChannelTime(int channel, float seconds) override;
    int GetAnimationDuration(int animation, float* seconds) override;
    const VLBox* UpdateBounds() override;
    int GetAnimationIndex(const std::string& name) override;
    int GetAnimationName(std::string* out, int animation) override;
    float GetIllumination() override { return illumination_; }
    int SetIllumination(float illumination) override;
    float GetTransitionDelay() override { return transitionDelay_; }
    int SetTransitionDelay(float seconds) override;
    const VLTransform* GetBaseTransform() override { return &baseTransform_; }
    const VLVector3* GetAnimatedPosition() override { return &animatedPosition_; }
    const VLVector3* GetAnimatedRotation() override { return &animatedRotation_; }
    const VLVector3* GetAnimatedScale() override { return &animatedScale_; }
    int SetBlendshapeWeight(const std::string& target, float weight) override;
    const VLRenderStates* GetMaterialOverride() override;

    // IVLShadowRenderer: the mesh's shadow volume in the shadow pass.
    int RenderShadow() override;

    // VLSceneMeshTarget: the scene's ray casts; mode 1 asks for the nearest hit.
    int IntersectRay(const float* origin, const float* direction, float* position, int flags, int mode) override;

    // IVLUnit
    int Draw() override;
    // Along the camera's ray through the point against the mesh's world box.
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int Init() override;
    int Close() override;
    int Reset() override;
    int BindExternal() override;
    int Update(float dt) override;
    int PostUpdate(float dt) override;
    bool HasPrePostUpdate() const override { return true; }
    int SubmitForRender(bool* keepGoing, int layerIndex) override;
    int DrawMirrored(const VLPlane* plane, int stencilReference) override;
    int DrawLate() override;

    // VLUnit3D: the value goes to the mesh object, then the animated transform follows.
    int ApplyPosition() override;
    int ApplyRotation() override;
    int ApplyScale() override;

    // The mesh's own hooks, in declaration order.
    virtual int LoadMesh();
    virtual int LoadTextures();
    virtual int LoadAnimations();
    virtual int ApplyDebugFlags();
    virtual int ApplyIllumination();
    virtual int ApplyFrozen();
    virtual int LoadBlendshapes();
    // The TextureSprite value hook; mode 1 has no old sprite to leave, mode 2 no new one to join.
    virtual int OnTextureSpriteChanged(IVLUnitRef* newReference, int mode);
    virtual int ReplaceTexture(const std::string& name, const std::string& newName);

    IVLMesh* MeshObject() const { return mesh_; }
    int EffectiveShadowType() const;
    const std::vector<VLAnimationInfo>& AnimationInfos() const { return animations_; }
    const std::vector<std::string>& BlendshapeNames() const { return blendshapeNames_; }
    IVLUnitRef* ShadowSpotRef() const { return shadowSpot_; }
    std::size_t ShadowSpotDecalCount() const { return spotDecals_.size(); }
    // The loaded texture list, a gap for each texture that failed.
    const std::vector<IVLResourceTexture*>& Textures() const { return textures_; }
    // The mesh-object channel that unit channel c plays on now, -1 without that channel.
    int CurrentMeshChannel(int channel) const;

protected:
    // VLUnit3D: the mesh object's world bounding sphere; none without a mesh.
    bool AutoClipSphere(float* sphere) override;

private:
    // Loading.
    int ApplyTextures();
    void ReleaseTextures();
    void ReleaseSpotDecals();
    std::string AbsolutePath(const std::string& path) const;
    std::vector<std::string> SplitPaths(const std::string& list) const;

    // Channels.
    void StartChannel(int c);
    void StopSlot(int c, int reason, const VLAnimationParams* params);
    // The receiver entry is cleared when its unit is told.
    void EndEvent(int c, int animation, s32* receiver, int reason, bool notify);
    void RaiseAnimationEvent(const VLAnimationEvent& event);
    void RunAutomaticAnimation();
    void UpdateAnimatedTransform();
    bool AnyChannelPlaying() const;
    float TransitionOf(const VLAnimationParams& params) const;
    // False once the unit was closed or replaced by a script it called.
    bool StillLive(int index, u64 generation) const;
    void UpdateChannels();
    // The slots of channel c other than its current one have all faded out.
    bool OtherSlotsSilent(int c) const;
    void ReceiveShadowSpots();

    // Drawing.
    int DrawMesh(const VLRenderStates* material, bool transparent);
    bool ShaderActive(VLRenderStates** material) const;

    IVLMesh* mesh_ = nullptr;
    std::string meshPath_;
    std::string texturesList_;
    std::vector<IVLResourceTexture*> textures_;
    // Counts the texture-list loads begun, so that a load can tell a newer one ran inside it.
    u32 textureLoadCount_ = 0;
    IVLUnitRef* textureSprite_ = nullptr;
    std::string blendshapesList_;
    std::vector<std::string> blendshapeNames_;
    std::string animationsList_;
    std::vector<VLAnimationInfo> animations_;
    std::vector<float> speedFactors_;
    std::vector<VLMeshChannel> channels_;
    s32 shadowType_ = SHADOW_NONE;
    IVLUnitRef* shadowSpot_ = nullptr;
    float transitionDelay_ = 0.2f;
    float animationSpeed_ = 1.0f;
    bool autoAnimation_ = true;
    bool mirrorReflectable_ = false;
    u32 animationLoop_ = 0;
    bool animatedInvisible_ = false;
    bool frozen_ = false;
    u32 debugFlags_ = 0;
    float illumination_ = 1.0f;
    VLVector3 animatedPosition_;
    VLVector3 animatedRotation_;
    VLVector3 animatedScale_{1, 1, 1};
    VLTransform baseTransform_;
    VLTransform previousChannelTransform_;
    VLTransform carriedRootMotion_;
    VLBox bounds_{-1, -1, -1, 1, 1, 1};
    std::vector<IVLDecal*> spotDecals_;
    std::vector<IVLResourceTexture*> frameTextures_;
    // The mesh object wears frameTextures_, the sprite's, rather than the unit's own list.
    bool wearsSpriteTexture_ = false;
    IVLGraphicDevice3D* device_ = nullptr;
    IVL3D* module3D_ = nullptr;
    IVLMeshAnimationListener* listener_ = nullptr;
    bool transformLock_ = false;
};

} // namespace vlx
