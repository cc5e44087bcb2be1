#pragma once
// A unit that emits billboard particles from its position at a given rate
// (class "ParticleEmitter"). The particles come from the 3D module's shared
// pool; the unit gives each its start state, keeps the live ones in emission
// order, updates them every frame and hands them to the module's particle
// renderer when it is drawn.
#include <string>
#include <vector>
#include "VLUnitDisplay3D.h"
#include "vlx/IVLUnitParticleEmitter.h"

namespace vlx {

class IVL3D;
class IVLGraphicDevice3D;
class IVLParticle;
class IVLParticleManager;
class IVLParticleRender;
class IVLResourceTexture;

class VLUnitParticleEmitter : public VLUnitDisplay3D, public virtual IVLUnitParticleEmitter {
public:
    static constexpr u64 kClassUid = 0x0013F2EA0B8797E6ull;
    static constexpr u64 kPositionDeltaUid = 0x006B4F913FB044F8ull;
    static constexpr u64 kStartTimeUid = 0x004B4BA82ECD46F8ull;
    static constexpr u64 kAutoplayUid = 0x003B2360D930B444ull;
    static constexpr u64 kAlphaBlendUid = 0x002EC3E4EDED7C3Cull;
    static constexpr u64 kPartLifetimeUid = 0x000200A4C50CCFA8ull;
    static constexpr u64 kPartsPerSecUid = 0x003B255EDC66D55Cull;
    static constexpr u64 kFadeInTimeUid = 0x00304D758BFCAE08ull;
    static constexpr u64 kFadeOutTimeUid = 0x0027561DC4F30458ull;
    static constexpr u64 kPartDirectionUid = 0x00185EA6C108AD6Full;
    static constexpr u64 kPartDirectionDeltaUid = 0x006D85A28EEAC8ECull;
    static constexpr u64 kGravityUid = 0x00369FF07BE8FB84ull;
    static constexpr u64 kPartColorUid = 0x000C0D7180823070ull;
    static constexpr u64 kPartColorFinalUid = 0x001329656C886607ull;
    static constexpr u64 kPartSizeUid = 0x0007932A83A67862ull;
    static constexpr u64 kPartSizeDeltaUid = 0x0035E2F82F00DA38ull;
    static constexpr u64 kPartSizeChangeUid = 0x000FCAC02315B4F8ull;
    static constexpr u64 kImageUid = 0x0041D74EE8D6DDA8ull;
    // The pre-run advances in steps of at most this many seconds.
    static constexpr float kPreRunStep = 0.1f;

    VLUnitParticleEmitter() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();
    // The change callback of "Image", exported by name from the program:
    // reloads the particle texture of the unit behind the pointer.
    __attribute__((visibility("default"))) static void SetUpdatePathImage(IVLUnknown* unit);

    // IVLUnknown: IVLUnitParticleEmitter, then the 3D unit's.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnitParticleEmitter
    int StartEmission() override;
    int StopEmission() override;
    const float* GetGravity() override { return gravity_; }
    const float* GetSizeChange() override { return sizeChange_; }
    float GetFadeInTime() override { return fadeInTime_; }
    float GetFadeOutTime() override { return fadeOutTime_; }
    const u32* GetFinalColor() override { return &finalColor_; }

    // IVLUnit: the particles, and in the editor a cross through the position.
    int Draw() override;
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int EndSwitch(bool becameActive, int result) override;
    int Init() override;
    int Close() override;
    int Update(float dt) override;

    // Releases the texture and, while active with a path of 3 characters or
    // more, loads it; the load's result.
    virtual int ReloadTexture();

    bool IsEmitting() const { return emitting_; }
    const std::vector<IVLParticle*>& Particles() const { return particles_; }
    IVLResourceTexture* Texture() const { return texture_; }

protected:
    // VLUnit3D: a sphere that covers the particles' size.
    bool AutoClipSphere(float* sphere) override;

private:
    // The whole update of dt seconds, run also by each step of the start-time pre-run:
    // the 3D base update, then emission and the particles' motion.
    int UpdateStep(float dt);
    // Emission and the particles' motion over dt seconds.
    void Simulate(float dt);
    // turning: the renderer that turns the velocity and offset by turn, or null.
    void Spawn(IVLParticle* particle, IVLParticleRender* turning, const VLMatrix4& turn);
    void FreeParticles();

    float positionDelta_[3] = {0, 0, 0};
    float startTime_ = 0;
    bool autoplay_ = true;
    bool alphaBlend_ = false;
    float lifetime_ = 1.0f;
    float partsPerSec_ = 5.0f;
    float fadeInTime_ = 0;
    float fadeOutTime_ = 0;
    float direction_[3] = {0, 0, 0};
    float directionDelta_[3] = {0, 0, 0};
    float gravity_[3] = {0, 0, 0};
    u32 startColor_ = 0xFFFFFFFFu;
    u32 finalColor_ = 0xFFFFFFFFu;
    float size_[2] = {0.5f, 0.5f};
    float sizeDelta_[2] = {0, 0};
    float sizeChange_[2] = {0, 0};
    std::string image_;

    bool emitting_ = true;
    bool firstUpdate_ = true;
    bool rotateWithUnit_ = true;
    float remainder_ = 0;
    // Emission order; it only grows, so a steady stream allocates nothing.
    std::vector<IVLParticle*> particles_;
    IVLResourceTexture* texture_ = nullptr;
    IVLGraphicDevice3D* device_ = nullptr;
    IVLParticleManager* manager_ = nullptr;
    IVL3D* module3D_ = nullptr;
};

} // namespace vlx
