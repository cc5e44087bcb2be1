// The animation channels of a mesh unit, its per-frame update and its
// animated transform. Script events may close the unit or change its
// channels: every walk re-checks both after each call.
#include "VLUnitMesh.h"
#include "VLUnitRefTarget.h"
#include "scene/VLSceneManager.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLMeshAnimationListener.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLUnitEmbeddable.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SScriptArg.h"
#include "vlx/VLAnimationEvent.h"

namespace vlx {

namespace {

// Channels the mesh object can hold, four slots each.
constexpr int kMaxChannels = 64;

// Keeps only the axes of the mask (bit 1 x, 2 y, 4 z).
VLVector3 Masked(const VLVector3& v, u32 mask)
{
    // Each bit keeps one axis and the rest become 0: mask 5 (x and z) turns (1, 2, 3) into (1, 0,
    // 3), and mask 7 keeps all three.
    return {(mask & 1) ? v.x : 0.0f, (mask & 2) ? v.y : 0.0f, (mask & 4) ? v.z : 0.0f};
}

// Null when the index is negative or invalid, or when the unit is inactive or closed, so a
// receiver of -1 finds no unit.
VLUnit* LiveActiveUnit(s32 index)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (index < 0 || !factory || !factory->IsUnitIndexValid(index)) return nullptr;
    VLUnit* unit = factory->GetUnitObject(index);
    return unit && unit->IsActive() && !unit->IsClosed() ? unit : nullptr;
}

} // namespace

// Callers save GetIndex() and Generation() before anything that can run a script and call this
// afterwards. It is false once the factory holds another object at that index, the generation has
// moved or this unit is closed, and the caller must then return without touching members.
bool VLUnitMesh::StillLive(int index, u64 generation) const
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    const VLUnit* now = factory ? factory->GetUnitObject(index) : nullptr;
    // A unit closed by a script lives on until the caller's reference goes.
    return now == this && Generation() == generation && !IsClosed() && !factory->IsClosedByScript(index);
}

// A request that does not play fades in 0 seconds. A negative transition falls back to
// transitionDelay_, so -1 with a delay of 0.3 gives 0.3.
float VLUnitMesh::TransitionOf(const VLAnimationParams& params) const
{
    if (!params.play) return 0.0f;
    return params.transition >= 0 ? params.transition : transitionDelay_;
}

// False for an empty channel list as well as when every channel is stopped.
bool VLUnitMesh::AnyChannelPlaying() const
{
    for (const VLMeshChannel& channel : channels_)
        if (!channel.stopped) return true;
    return false;
}

// -1 for a channel outside the list, which callers treat as having no time or nothing to reset.
int VLUnitMesh::CurrentMeshChannel(int channel) const
{
    if (channel < 0 || std::size_t(channel) >= channels_.size()) return -1;
    return VLMeshChannel::MeshChannel(channel, channels_[channel].currentSlot);
}

// ---------------------------------------------------------------- IVLUnitMesh channels

int VLUnitMesh::GetChannelAnimation(int channel)
{
    // -1 for a stopped channel too, not only for one out of range.
    if (channel < 0 || std::size_t(channel) >= channels_.size() || channels_[channel].stopped) return -1;
    const VLMeshChannel& c = channels_[channel];
    return c.slotAnimations[c.currentSlot];
}

int VLUnitMesh::SetAnimation(int c, const VLAnimationParams* params)
{
    // Returns 1 for a null request, an animation past the list or a channel outside 0 to
    // kMaxChannels - 1. A negative animation passes, and StartChannel then only stops the channel.
    if (!params || params->animation >= int(animations_.size()) || c < 0 || c >= kMaxChannels) return 1;
    // The reference, the saved index and generation, and the copy of the request cover the end
    // scripts run below, which may close the unit or rewrite channels_.
    AddRef();
    const int index = GetIndex();
    const u64 generation = Generation();
    const VLAnimationParams request = *params;
    bool live = true;
    if (std::size_t(c) < channels_.size() && channels_[c].startPending) {
        // The waiting request ends without ever having started.
        VLMeshChannel& channel = channels_[c];
        channel.startPending = false;
        // A local copy: EndEvent writes -1 into the receiver it gets, and the stored params keep
        // their own.
        s32 receiver = channel.params.receiver;
        EndEvent(c, channel.params.animation, &receiver, END_REPLACED, channel.params.notifyEnd);
        live = StillLive(index, generation);
    }
    if (live) {
        // Decided before the resize. A new, stopped or interruptible channel starts at once.
        // Otherwise the request waits as startPending until UpdateChannels sees the current pass
        // finish, unless no channel plays at all.
        const bool startNow = std::size_t(c) >= channels_.size() || channels_[c].stopped || channels_[c].interruptible;
        if (std::size_t(c) >= channels_.size()) channels_.resize(std::size_t(c) + 1);
        channels_[c].params = request;
        channels_[c].startPending = true;
        if (!AnyChannelPlaying() || startNow) StartChannel(c);
    }
    Release();
    return 0;
}

int VLUnitMesh::StopChannel(int channel, const VLAnimationParams* params)
{
    AddRef();
    // StopSlot ignores a missing mesh object and a channel outside the list, so the result is 0 in
    // every case.
    StopSlot(channel, END_STOPPED, params);
    Release();
    return 0;
}

int VLUnitMesh::SetAnimationSpeed(int animation, float factor)
{
    if (animation < 0 || std::size_t(animation) >= speedFactors_.size()) return 1;
    // Stored for later starts, where StartChannel multiplies it with the request's speed. It is
    // also applied at once to each channel whose current slot holds that animation; without a mesh
    // object only the stored factor changes.
    speedFactors_[animation] = factor;
    if (!mesh_) return 0;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const VLMeshChannel& channel = channels_[c];
        if (channel.slotAnimations[channel.currentSlot] == animation)
            mesh_->SetChannelSpeed(CurrentMeshChannel(int(c)), factor, 0);
    }
    return 0;
}

// A channel that does not exist has no time: 1, as without a mesh object.
int VLUnitMesh::GetChannelTime(int channel, float* seconds)
{
    const int m = CurrentMeshChannel(channel);
    if (!mesh_ || m < 0) return 1;
    return mesh_->GetChannelTime(m, seconds);
}

int VLUnitMesh::SetChannelTime(int channel, float seconds)
{
    const int m = CurrentMeshChannel(channel);
    if (!mesh_ || m < 0) return 1;
    return mesh_->SetChannelTime(m, seconds);
}

// ---------------------------------------------------------------- starting and stopping

void VLUnitMesh::StartChannel(int c)
{
    const int index = GetIndex();
    const u64 generation = Generation();
    // Copied before StopSlot, whose end script may call SetAnimation and overwrite
    // channels_[c].params or resize the list.
    const VLAnimationParams params = channels_[c].params;
    // Stopping first fades the playing slot out over the new request's transition. It also keeps
    // that slot's transforms for the start below and moves currentSlot on, so the new animation
    // cross-fades in on the next slot.
    StopSlot(c, END_REPLACED, &params);
    if (!StillLive(index, generation) || std::size_t(c) >= channels_.size()) return;
    VLMeshChannel& channel = channels_[c];
    const int a = params.animation;
    // Cleared even when nothing starts, so a negative animation or a missing mesh object leaves
    // the channel stopped rather than waiting.
    channel.startPending = false;
    if (a < 0 || !mesh_) return;
    const int m = VLMeshChannel::MeshChannel(c, channel.currentSlot);
    const float t = TransitionOf(params);
    // A loop of 1 turns the mesh's looping off. Any other count, 0 (endless) included, leaves
    // looping on until UpdateChannels reaches the last pass.
    channel.loopsLeft = params.loop;
    channel.stopped = false;
    channel.slotAnimations[channel.currentSlot] = a;
    mesh_->SetChannelAnimation(m, a);
    mesh_->SetChannelLoop(m, params.loop != 1);
    mesh_->SetChannelWeight(m, 1.0f, t);
    // The factor set by SetAnimationSpeed, or 1 for an animation never given one.
    const float factor = std::size_t(a) < speedFactors_.size() ? speedFactors_[a] : 1.0f;
    mesh_->SetChannelSpeed(m, params.speed * factor, t);
    mesh_->SetChannelActive(m, params.play);
    channel.notifyEnd = params.notifyEnd;
    channel.interruptible = params.interruptible;
    channel.slotReceivers[channel.currentSlot] = params.receiver;
    channel.transitionInUse = t;
    // UpdateChannels sets this on the first frame the slot plays. Until then StopSlot takes no
    // root motion from it and UpdateChannels skips its finish check.
    channel.played = false;

    VLTransform carried = carriedRootMotion_;
    // Root motion carried from the stopped animation keeps only the axes the masks allow: a
    // translation mask of 3 keeps x and y and drops z. Rotation is masked as Euler angles, and
    // masks of 7 leave both as they are.
    if (params.rotationMask != 7 || params.translationMask != 7) {
        const VLVector3 euler = Masked(MatrixToEuler(MatrixFromQuaternion(carried.rotation)), params.rotationMask);
        carried.translation = Masked(carried.translation, params.translationMask);
        carried.rotation = QuaternionFromEuler(euler);
    }
    // The new animation starts from the old channel's own transform plus the masked root motion,
    // so the root goes on from where the old one left it.
    const VLTransform start = ComposeTransform(previousChannelTransform_, carried);
    mesh_->SetChannelTransform(m, &start);
    if (listener_) listener_->OnAnimationStarted(c, a);

    // Bakes the channel's transform into the unit's position, rotation and scale, then resets the
    // channel. While transformLock_ is set, UpdateAnimatedTransform returns at once; it runs once
    // after all three values and the reset agree.
    if (params.applyTransform) {
        VLTransform t0 = MakeTransform(QuaternionFromEuler(rotation_), position_, scale_);
        if (const VLTransform* own = mesh_->GetChannelTransform(m)) t0 = ComposeTransform(t0, *own);
        const VLVector3 euler = MatrixToEuler(MatrixFromQuaternion(t0.rotation));
        transformLock_ = true;
        SetPosition(&t0.translation);
        SetRotation(&euler);
        SetScale(&t0.scale);
        mesh_->ResetChannelTransform(m);
        transformLock_ = false;
        UpdateAnimatedTransform();
    }
}

void VLUnitMesh::StopSlot(int c, int reason, const VLAnimationParams* params)
{
    if (!mesh_ || c < 0 || std::size_t(c) >= channels_.size()) return;
    VLMeshChannel& channel = channels_[c];
    float t;
    // Chosen before the stopped check. Without a request, the channel's own transition is used, or
    // transitionDelay_ when that is negative.
    if (params) t = TransitionOf(*params);
    else t = channel.transitionInUse >= 0 ? channel.transitionInUse : transitionDelay_;
    // A stopped channel gets no second end event.
    if (channel.stopped) return;
    const int m = VLMeshChannel::MeshChannel(c, channel.currentSlot);
    // A finished pass (no request), or a request that applies its transform, keeps the slot's
    // transform for the next StartChannel, plus its root motion once it has played a frame.
    // Otherwise both start from a default transform.
    if (!params || params->applyTransform) {
        const VLTransform* own = mesh_->GetChannelTransform(m);
        previousChannelTransform_ = own ? *own : VLTransform();
        carriedRootMotion_ = VLTransform();
        if (channel.played) mesh_->GetChannelRootTransform(&carriedRootMotion_, m);
    } else {
        previousChannelTransform_ = VLTransform();
        carriedRootMotion_ = VLTransform();
    }
    // Weight and speed fade to 0 over t instead of cutting, so the slot can blend under the next
    // one.
    mesh_->SetChannelWeight(m, 0.0f, t);
    mesh_->SetChannelSpeed(m, 0.0f, t);
    const int s = channel.currentSlot;
    // Slot kSlots - 1 wraps to 0. The old slot keeps its animation and receiver entries for the
    // end event below.
    channel.currentSlot = (s + 1) % VLMeshChannel::kSlots;
    channel.stopped = true;
    channel.stopDeferred = false;
    channel.loopsLeft = 0;
    // Runs last, once the channel is consistent, since its script may start or stop channels. The
    // slot's receiver is passed by address so EndEvent can clear it.
    EndEvent(c, channel.slotAnimations[s], &channel.slotReceivers[s], reason, channel.notifyEnd);
}

// The receiver is told once: its entry is cleared before its script runs.
void VLUnitMesh::EndEvent(int c, int animation, s32* receiver, int reason, bool notify)
{
    // Read before any script runs; the listener is told after the script, through this saved
    // pointer.
    IVLMeshAnimationListener* listener = listener_;
    // Without notifyEnd no script runs, and only the listener hears of the end.
    if (!notify) {
        if (listener) listener->OnAnimationEnded(c, animation, reason);
        return;
    }
    SScriptArg args[2];
    args[0].type = SCRIPT_ARG_INTEGER;
    args[0].integer = animation;
    args[1].type = SCRIPT_ARG_INTEGER;
    args[1].integer = reason;
    // A receiver of -1, or one that is no longer live and active, leaves the end to the mesh's own
    // OnEndAnimation.
    VLUnit* target = *receiver != -1 ? LiveActiveUnit(*receiver) : nullptr;
    if (target) {
        *receiver = -1;
        target->CallScript("OnEndAnimation", 2, args, nullptr);
    } else {
        CallScript("OnEndAnimation", 2, args, nullptr);
    }
    if (listener) listener->OnAnimationEnded(c, animation, reason);
}

void VLUnitMesh::RaiseAnimationEvent(const VLAnimationEvent& event)
{
    // event.value holds the receiver's unit index, which AddAnimationEvent sets to the mesh's own
    // by default. An event whose receiver is gone or inactive is dropped.
    VLUnit* target = LiveActiveUnit(s32(event.value));
    if (!target) return;
    std::string animation;
    GetAnimationName(&animation, int(event.animation));
    SScriptArg args[3];
    args[0].type = SCRIPT_ARG_STRING;
    // The arguments point into animation and event.name, which outlive the CallScript below.
    args[0].text = animation.c_str();
    args[1].type = SCRIPT_ARG_STRING;
    args[1].text = event.name.c_str();
    args[2].type = SCRIPT_ARG_UNIT;
    args[2].unitIndex = GetIndex();
    target->CallScript("OnAnimationEvent", 3, args, nullptr);
}

void VLUnitMesh::RunAutomaticAnimation()
{
    // Runs only with automatic animation on, a mesh object and at least one animation; a playing
    // channel 0 is left alone.
    if (!autoAnimation_ || !mesh_ || animations_.empty()) return;
    if (!channels_.empty() && !channels_[0].stopped) return;
    VLAnimationParams params;
    params.loop = animationLoop_;
    SetAnimation(0, &params);
}

void VLUnitMesh::UpdateAnimatedTransform()
{
    if (transformLock_) return;
    // No root motion plays: the animated transform is the unit's own, which
    // is what spot shadows and joint followers of a still mesh read.
    if (!mesh_ || !AnyChannelPlaying()) {
        animatedPosition_ = position_;
        animatedRotation_ = rotation_;
        animatedScale_ = scale_;
        baseTransform_ = MakeTransform(QuaternionFromEuler(rotation_), position_, scale_);
        return;
    }
    VLTransform root;
    mesh_->GetRootTransform(&root);
    // Root motion is added to the position, composed after the unit's own rotation and multiplied
    // into the scale per axis: scale (2, 2, 2) with root scale (1, 0.5, 1) gives (2, 1, 2).
    animatedPosition_ = VectorAdd(position_, root.translation);
    VLQuaternion q;
    MultiplyQuaternion(QuaternionFromEuler(rotation_), q, root.rotation);
    animatedRotation_ = MatrixToEuler(MatrixFromQuaternion(q));
    animatedScale_ = {root.scale.x * scale_.x, root.scale.y * scale_.y, root.scale.z * scale_.z};
    baseTransform_ = MakeTransform(q, animatedPosition_, animatedScale_);
}

// ---------------------------------------------------------------- the frame

void VLUnitMesh::UpdateChannels()
{
    const int index = GetIndex();
    const u64 generation = Generation();
    if (!AnyChannelPlaying()) return;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        if (channels_[c].stopped || !mesh_) continue;
        // Marked before the events, so a channel a script starts during them is the only one left
        // unplayed.
        channels_[c].played = true;
        const int m = VLMeshChannel::MeshChannel(int(c), channels_[c].currentSlot);
        const int events = mesh_->GetChannelEventCount(m);
        for (int k = 0; k < events; ++k) {
            VLAnimationEvent event;
            if (mesh_->GetChannelEvent(m, k, &event) != 0) continue;
            RaiseAnimationEvent(event);
            // Returns without touching members once the unit is closed. A vanished mesh object or
            // a shrunk list ends this channel's event walk.
            if (!StillLive(index, generation)) return;
            if (!mesh_ || c >= channels_.size()) break;
        }
        if (!mesh_ || c >= channels_.size()) return;
        // An animation a script started during the events has not played
        // yet: the pass that ended was the one it replaced, whose end was
        // told then. A channel the script stopped still lets a request that
        // waited for that pass start.
        const bool startedByEvent = !channels_[c].stopped && !channels_[c].played;
        if (!startedByEvent && mesh_->IsChannelFinished(m)) {
            VLMeshChannel& channel = channels_[c];
            if (channel.startPending) {
                StartChannel(int(c));
                if (!StillLive(index, generation)) return;
            } else if (channel.loopsLeft != 0) {
                const u32 n = channel.loopsLeft;
                channel.loopsLeft = n - 1;
                if (n == 1) channel.stopDeferred = true;
                else if (channel.loopsLeft == 1) mesh_->SetChannelLoop(m, false);
            }
        }
        // A deferred stop waits until the other slots have faded to weight 0, then reports
        // END_FINISHED and lets automatic animation restart channel 0.
        if (mesh_ && c < channels_.size() && channels_[c].stopDeferred && OtherSlotsSilent(int(c))) {
            StopSlot(int(c), END_FINISHED, nullptr);
            if (!StillLive(index, generation)) return;
            RunAutomaticAnimation();
            if (!StillLive(index, generation)) return;
        }
    }
}

bool VLUnitMesh::OtherSlotsSilent(int c) const
{
    const int current = channels_[c].currentSlot;
    for (int s = 0; s < VLMeshChannel::kSlots; ++s)
        if (s != current && mesh_->GetChannelWeight(VLMeshChannel::MeshChannel(c, s)) != 0.0f) return false;
    return true;
}

int VLUnitMesh::Update(float dt)
{
    const int index = GetIndex();
    const u64 generation = Generation();
    // The base update may run scripts, so liveness is checked before anything else.
    const int result = VLUnitDisplay3D::Update(dt);
    if (!StillLive(index, generation)) return result;
    ReleaseSpotDecals();
    // A hidden unit does nothing more unless it is set to animate while invisible.
    if (!mesh_ || (!(GetFlags() & UNIT_VISIBLE) && !animatedInvisible_)) return result;
    // A sprite with a target lends its texture each frame. frameTextures_ is a member, so the
    // vector whose address the mesh receives outlives this call.
    if (textureSprite_ && textureSprite_->GetTargetIndex() != -1) {
        frameTextures_.clear();
        IVLUnitEmbeddable* embeddable = EmbeddableOf(textureSprite_);
        if (IVLResourceTexture* texture = embeddable ? embeddable->GetTexture() : nullptr)
            frameTextures_.push_back(texture);
        mesh_->SetTextures(&frameTextures_);
        wearsSpriteTexture_ = true;
    } else if (wearsSpriteTexture_) {
        // The sprite closed, cutting the reference: the mesh wears its own textures again.
        ApplyTextures();
    }
    // Runs before the channel walk, so a channel it starts has its events and finish checked in
    // this same frame.
    RunAutomaticAnimation();
    if (!StillLive(index, generation)) return result;
    UpdateChannels();
    if (!StillLive(index, generation) || !mesh_) return result;
    const int shadow = EffectiveShadowType();
    mesh_->SetVolumetricShadow(shadow == SHADOW_VOLUMETRIC);
    mesh_->UpdateAnimation(dt * animationSpeed_);
    // Only meshes with a skeleton refresh the animated transform here.
    if (mesh_->HasSkeleton()) UpdateAnimatedTransform();
    if (shadow == SHADOW_SPOT)
        if (VLSceneManager* scene = VLSceneManager::Instance()) scene->AddFrameMesh(this);
    return result;
}

} // namespace vlx
