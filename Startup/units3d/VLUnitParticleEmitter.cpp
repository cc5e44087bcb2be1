/*
 * Declares class "ParticleEmitter" under "Display3D" with its attributes and its script method,
 * and runs the emitter's life. Init fetches the device, the particle pool and the 3D module from
 * the host; EndSwitch re-arms emission on activation and returns the particles to the pool on
 * deactivation. Each Update runs UpdateStep, which does the base update and then Simulate: spawn
 * from the pool at the set rate, then advance and cull the live particles. The first update while
 * emitting first pre-runs the start time in short steps, and Draw hands the live list to the 3D
 * module's renderer.
 */
#include "VLUnitParticleEmitter.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "VLEditorBoxPick.h"
#include "VLUnitParticleEmitterScriptMethods.h"
#include "VLUnitTexture.h"
#include "core/HostCore.h"
#include "core/VLRandomGenerator.h"
#include "editor/VLEditorContext.h"
#include "editor/VLUnitParticleEmitterEditor.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneCamera.h"
#include "scene/VLSceneManager.h"
#include "units/VLAttributeRow.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLParticle.h"
#include "vlx/IVLParticleManager.h"
#include "vlx/IVLParticleRender.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// A fresh draw of the engine's generator in [0, 1].
float Draw01() { return static_cast<float>(RandomNext()) / 32767.0f; }

// The most steps the start time runs ahead (100 s): particles that live
// longer, or whose lifetime is no number and who never die, would otherwise
// hold the first frame as long as they live, or for ever once the remaining
// time is too large for a step to lower it.
constexpr int kMostPreRunSteps = 1000;

} // namespace

VLUnit* VLUnitParticleEmitter::Create() { return new VLUnitParticleEmitter(); }

int VLUnitParticleEmitter::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "ParticleEmitter";
    infos.description = "Class for emitting particles";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitParticleEmitter::Create;
    infos.parentIndex = factory->FindClassByName("Display3D");
    int classIndex = -1;
    // Returns -1 when "Display3D" is missing or registration fails.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    using E = VLUnitParticleEmitter;
    const VLAttributeRow rows[] = {
        {"PositionDelta~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, positionDelta_), 3, nullptr, kPositionDeltaUid},
        {"StartTime", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, startTime_), 1, nullptr, kStartTimeUid},
        {"Autoplay", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(E, autoplay_), 1, nullptr, kAutoplayUid},
        {"AlphaBlend", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(E, alphaBlend_), 1, nullptr, kAlphaBlendUid},
        {"PartLifetime", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, lifetime_), 1, nullptr, kPartLifetimeUid},
        {"PartsPerSec", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, partsPerSec_), 1, nullptr, kPartsPerSecUid},
        {"FadeInTime", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, fadeInTime_), 1, nullptr, kFadeInTimeUid},
        {"FadeOutTime", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, fadeOutTime_), 1, nullptr, kFadeOutTimeUid},
        {"PartDirection~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, direction_), 3, nullptr, kPartDirectionUid},
        {"PartDirectionDelta~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, directionDelta_), 3, nullptr,
         kPartDirectionDeltaUid},
        {"Gravity~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, gravity_), 3, nullptr, kGravityUid},
        {"PartColor", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(E, startColor_), 1, nullptr, kPartColorUid},
        {"PartColorFinal", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(E, finalColor_), 1, nullptr, kPartColorFinalUid},
        {"PartSize~X~Y", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, size_), 2, nullptr, kPartSizeUid},
        {"PartSizeDelta~X~Y", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, sizeDelta_), 2, nullptr, kPartSizeDeltaUid},
        {"PartSizeChange~X~Y", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(E, sizeChange_), 2, nullptr, kPartSizeChangeUid},
        {"Image@Image file|*.TGA;*.BMP;*.JPG;*.JPEG", ATTRIBUTE_PATHS, VL_ATTRIBUTE_OFFSET(E, image_), 1,
         &VLUnitParticleEmitter::SetUpdatePathImage, kImageUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    VLUnitParticleEmitterScriptMethods::Register(classIndex);
    return classIndex;
}

void VLUnitParticleEmitter::SetUpdatePathImage(IVLUnknown* unit)
{
    // Pointers to anything but an emitter are ignored.
    if (VLUnitParticleEmitter* emitter = dynamic_cast<VLUnitParticleEmitter*>(unit)) emitter->ReloadTexture();
}

int VLUnitParticleEmitter::QueryInterface(const u64* id, void** out)
{
    // A closed emitter no longer hands out its emitter interface and falls to the base lookup.
    if (*id == IVLUnitParticleEmitter::IID && !IsClosed()) {
        *out = static_cast<IVLUnitParticleEmitter*>(this);
        return 0;
    }
    return VLUnitDisplay3D::QueryInterface(id, out);
}

// Only the flag changes; live particles keep moving and dying in Simulate either way.
int VLUnitParticleEmitter::StartEmission()
{
    emitting_ = true;
    return 0;
}

int VLUnitParticleEmitter::StopEmission()
{
    emitting_ = false;
    return 0;
}

int VLUnitParticleEmitter::ReloadTexture()
{
    // Released first in every case, so an inactive unit or a path under 3 characters ends with no
    // texture and a 0 result; "a.tga" loads, "ab" does not.
    ReleaseUnitTexture(&texture_);
    VLGraphic* graphic = VLGraphic::Instance();
    if (!IsActive() || image_.size() < 3 || !graphic) return 0;
    IVLResourceTexture* texture = nullptr;
    const int result = LoadUnitTexture(*graphic, GetIndex(), image_, &texture);
    // On a failed load texture_ stays null and the load's code is returned.
    if (result == 0) texture_ = texture;
    return result;
}

void VLUnitParticleEmitter::FreeParticles()
{
    // Without a manager the pointers are only dropped from the list.
    if (manager_)
        for (IVLParticle* particle : particles_) manager_->FreeParticle(particle);
    particles_.clear();
}

int VLUnitParticleEmitter::EndSwitch(bool becameActive, int result)
{
    result = VLUnitDisplay3D::EndSwitch(becameActive, result);
    if (IsActive()) {
        // Each activation restores emission to Autoplay, re-arms the start-time pre-run and drops
        // any fractional carry.
        emitting_ = autoplay_;
        firstUpdate_ = true;
        remainder_ = 0;
    } else {
        FreeParticles();
    }
    return result;
}

int VLUnitParticleEmitter::Init()
{
    const int result = VLUnitDisplay3D::Init();
    FreeParticles();
    // One chained assignment sets all four flags to true.
    emitting_ = autoplay_ = rotateWithUnit_ = firstUpdate_ = true;
    alphaBlend_ = false;
    remainder_ = 0;
    texture_ = nullptr;
    SetDrawable(true);
    SetUpdateEveryFrame();
    InstallEditor<VLUnitParticleEmitterEditor>();
    device_ = HostQuery<IVLGraphicDevice3D>();
    manager_ = HostQuery<IVLParticleManager>();
    module3D_ = HostQuery<IVL3D>();
    return result;
}

int VLUnitParticleEmitter::Close()
{
    // Particles go back to the pool before the base Close runs.
    FreeParticles();
    ReleaseUnitTexture(&texture_);
    ReplaceEditor(nullptr);
    return VLUnitDisplay3D::Close();
}

int VLUnitParticleEmitter::Update(float dt)
{
    // If emission is off at the first update, firstUpdate_ stays set and the pre-run happens on
    // the first update after emission starts.
    if (firstUpdate_ && emitting_) {
        firstUpdate_ = false;
        // Particles older than their lifetime are gone again: simulating a
        // longer start time would only keep the frame waiting.
        float remaining = std::min(startTime_, std::max(lifetime_, 0.0f) + kPreRunStep);
        for (int steps = 0; remaining > 0.0001f && steps < kMostPreRunSteps && !IsClosing(); ++steps) {
            // The last step takes what is left: 0.25 s runs as 0.1, 0.1 and 0.05.
            const float step = remaining > kPreRunStep ? kPreRunStep : remaining;
            UpdateStep(step);
            remaining -= step;
        }
    }
    // The frame's own dt always runs, after any pre-run.
    return UpdateStep(dt);
}

int VLUnitParticleEmitter::UpdateStep(float dt)
{
    const int result = VLUnitDisplay3D::Update(dt);
    // The script's "OnUpdate" may have switched the unit off, and an inactive
    // emitter holds no particles.
    if (IsActive()) Simulate(dt);
    return result;
}

void VLUnitParticleEmitter::Simulate(float dt)
{
    if (emitting_) {
        // Fractions carry over: at dt 0.016 and 5 per second each frame adds 0.08, so the 13th
        // frame reaches 1.04, emits one particle and keeps 0.04.
        const float n = dt * partsPerSec_ + remainder_;
        // A rate past the int range takes what the pool gives and one that is
        // no number emits nothing; neither leaves a debt for the frames after.
        int count = 0;
        remainder_ = 0;
        if (std::fabs(n) < static_cast<float>(INT_MAX)) {
            count = static_cast<int>(n);
            remainder_ = n - static_cast<float>(count);
        } else if (n > 0) {
            count = INT_MAX;
        }
        // The velocity and the offset turn by the rows of one rotation matrix of the unit.
        IVLParticleRender* render = module3D_ ? module3D_->GetParticleRender() : nullptr;
        const bool turning = rotateWithUnit_ && render;
        VLMatrix4 turn;
        if (turning) MatrixFromEuler(turn, rotation_);
        // Stops early when the pool runs dry; the count not spawned is lost, as only the fraction
        // was kept.
        for (int i = 0; i < count && manager_; ++i) {
            IVLParticle* particle = manager_->AllocateParticle();
            if (!particle) break;
            // turn is only read when the renderer is passed.
            Spawn(particle, turning ? render : nullptr, turn);
            particles_.push_back(particle);
        }
    }
    // Kept in emission order: the survivors close up in place.
    std::size_t kept = 0;
    for (IVLParticle* particle : particles_) {
        // A false Update means the particle has ended; it goes back to the pool and its slot is
        // reused by the next survivor.
        if (particle->Update(dt))
            particles_[kept++] = particle;
        else
            manager_->FreeParticle(particle);
    }
    particles_.resize(kept);
}

void VLUnitParticleEmitter::Spawn(IVLParticle* particle, IVLParticleRender* turning, const VLMatrix4& turn)
{
    particle->SetEmitter(this);
    particle->SetAge(0);
    particle->SetLifetime(lifetime_);
    particle->SetColor(&startColor_);
    float velocity[3];
    // The delta is the full spread around the base: direction 1 with delta 2 gives velocities
    // between 0 and 2.
    for (int i = 0; i < 3; ++i) velocity[i] = direction_[i] + (Draw01() - 0.5f) * directionDelta_[i];
    if (turning) turning->RotateToView(&turn, velocity);
    particle->SetVelocity(velocity);
    float offset[3];
    for (int i = 0; i < 3; ++i) offset[i] = (Draw01() - 0.5f) * positionDelta_[i];
    // The offset is turned like the velocity, so the spawn box follows the unit's rotation.
    if (turning) turning->RotateToView(&turn, offset);
    const float position[3] = {position_.x + offset[0], position_.y + offset[1], position_.z + offset[2]};
    particle->SetPosition(position);
    float size[2];
    // Size 0.5 with delta 0.2 gives a size between 0.4 and 0.6 on each axis.
    for (int i = 0; i < 2; ++i) size[i] = size_[i] + (Draw01() - 0.5f) * sizeDelta_[i];
    particle->SetSize(size);
}

// The 3D base's sphere of radius 0 would add nothing: this one covers the particles' size.
bool VLUnitParticleEmitter::AutoClipSphere(float* sphere)
{
    // The base call fills the sphere's centre; the radius becomes twice the size vector's length,
    // about 1.41 for the default 0.5 by 0.5.
    VLUnit3D::AutoClipSphere(sphere);
    sphere[3] = 2.0f * std::sqrt(size_[0] * size_[0] + size_[1] * size_[1]);
    return true;
}

int VLUnitParticleEmitter::Draw()
{
    // The base draw always runs, even with no particles.
    VLUnitDisplay3D::Draw();
    VLSceneManager* scene = VLSceneManager::Instance();
    IVLParticleRender* render = module3D_ ? module3D_->GetParticleRender() : nullptr;
    // Without an active camera there is no view to face the particles to.
    VLSceneCamera* camera = scene ? scene->FindActiveCamera() : nullptr;
    IVLUnitCamera* face = camera ? camera->CameraFace() : nullptr;
    if (!particles_.empty() && render && face) {
        const VLVector3* eye = face->GetPosition();
        const float eyeAt[3] = {eye->x, eye->y, eye->z};
        render->Render(particles_, eyeAt, alphaBlend_, texture_);
    }
    // In the editor a cross marks the emitter's position even when no particle is alive.
    if (EditorMode() && device_) DrawEditorCross(device_, position_, 0xFFC0C0FFu);
    return 0;
}

bool VLUnitParticleEmitter::Pick(const int* point, float* distance, IVLUnit* camera)
{
    // Unlike Node3D's pick, this one does not check for editor mode, and the box has extent 1
    // whatever the particle size.
    return PickEditorBox(BoxAround(position_, 1), point, distance, camera, true);
}

} // namespace vlx
