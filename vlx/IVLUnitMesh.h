#pragma once
#include <string>
#include "IVLUnitDisplay3D.h"
#include "VLAnimationParams.h"
#include "VLIds.h"
#include "VLMath.h"
#include "VLRenderStates.h"

namespace vlx {

// A mesh unit: an animated, morphing mesh of the 3D module placed in the
// scene. Each unit channel plays one animation at a time and cross-fades to
// the next.
class IVLUnitMesh : public virtual IVLUnitDisplay3D {
public:
    static constexpr u64 IID = VLID_IVLUnitMesh;

    // The line through origin along direction, both ways: 0 hit, 4 no hit, 1
    // no mesh loaded. nearest keeps the hit closest to origin (only when hit
    // is asked for).
    virtual int IntersectRay(const VLVector3* origin, const VLVector3* direction, VLVector3* hit, s32* triangle,
                             bool nearest) = 0;
    // -1 when the channel does not exist or is stopped.
    virtual int GetChannelAnimation(int channel) = 0;
    // 1 when the animation index is not below the animation count.
    virtual int SetAnimation(int channel, const VLAnimationParams* params) = 0;
    virtual int StopChannel(int channel, const VLAnimationParams* params) = 0;
    virtual int SetAnimationSpeed(int animation, float factor) = 0;
    virtual int GetChannelTime(int channel, float* seconds) = 0;
    virtual int SetChannelTime(int channel, float seconds) = 0;
    virtual int GetAnimationDuration(int animation, float* seconds) = 0;
    // The mesh's world box, zeros without a mesh.
    virtual const VLBox* UpdateBounds() = 0;
    virtual int GetAnimationIndex(const std::string& name) = 0;
    virtual int GetAnimationName(std::string* out, int animation) = 0;
    virtual float GetIllumination() = 0;
    virtual int SetIllumination(float illumination) = 0;
    virtual float GetTransitionDelay() = 0;
    virtual int SetTransitionDelay(float seconds) = 0;
    // The unit's transform with the animations' root motion applied.
    virtual const VLTransform* GetBaseTransform() = 0;
    virtual const VLVector3* GetAnimatedPosition() = 0;
    virtual const VLVector3* GetAnimatedRotation() = 0;
    virtual const VLVector3* GetAnimatedScale() = 0;
    virtual int SetBlendshapeWeight(const std::string& target, float weight) = 0;
    // The Shader unit's material while that unit is set and active, else null.
    virtual const VLRenderStates* GetMaterialOverride() = 0;

protected:
    ~IVLUnitMesh() = default;
};

} // namespace vlx
