// The mesh's animation channels: the per-frame update, events, pose blending
// and root motion.
#include <cmath>
#include "VL3DAnimationMath.h"
#include "VL3DAnimationProducer.h"
#include "VL3DInterface.h"
#include "VL3DMesh.h"
#include "VL3DMeshData.h"
#include "vlx/IVLResourceManager.h"

namespace vlx {

namespace {

// The key interval holding frame k: the first i with frames[i] <= k and
// (i last or k < frames[i + 1]). A time before the first key takes the first.
template <class Frames>
std::size_t FindInterval(const Frames& frames, float time)
{
    // Fractional times use the key of their whole frame. For example, frames {0, 10, 20} at time
    // 14.7 use k = 14, which gives interval 1.
    const float k = std::trunc(time);
    const std::size_t n = frames.size();
    for (std::size_t i = 0; i < n; ++i)
        if (float(frames[i]) <= k && (i + 1 == n || k < float(frames[i + 1]))) return i;
    // Reached when the time lies before the first key.
    return 0;
}

// Where between key i and the next key the time lies; the last key blends
// into the first over the frames left to the end when the channel loops.
float KeyFactor(const std::vector<u32>& frames, std::size_t i, std::size_t* next, float time, bool loop, u32 length)
{
    // For example, frames {0, 10, 20}, length 30, a looping channel and time 25 give i = 2 and
    // next = 0. The end is then 30, so the factor is (25 - 20) / 10 = 0.5.
    const std::size_t n = frames.size();
    *next = (i + 1) % n;
    // Without a loop, the last key is held, and the factor is 0.
    if (!loop && *next == 0) *next = i;
    if (*next == i) return 0;
    const float start = float(frames[i]);
    const float end = *next > i ? float(frames[*next]) : float(length);
    if (end == start) return 0;
    return (time - start) / (end - start);
}

VLVector3 Lerp(const VLVector3& a, const VLVector3& b, float f)
{
    // At f = 0 this gives a, and at f = 1 it gives b.
    return {a.x * (1 - f) + b.x * f, a.y * (1 - f) + b.y * f, a.z * (1 - f) + b.z * f};
}

// Adds one weighted transform into a running blend of total weight `total`.
void Accumulate(VLTransform& sum, const VLTransform& t, float w, float total)
{
    // The first contribution sets the rotation outright and starts the weighted sums of
    // translation and scale.
    if (total == 0) {
        sum.rotation = t.rotation;
        sum.translation = VectorScale(t.translation, w);
        sum.scale = VectorScale(t.scale, w);
        return;
    }
    sum.translation = VectorAdd(sum.translation, VectorScale(t.translation, w));
    sum.scale = VectorAdd(sum.scale, VectorScale(t.scale, w));
    // Rotations are averaged as they come in, with the running blend weighted total / (total + w).
    // For example, two equal weights use 0.5. Translation and scale are only summed here and
    // divided later.
    sum.rotation = SlerpQuaternion(t.rotation, sum.rotation, total / (total + w));
}

// Only translation and scale are divided, since rotation is already averaged. Callers pass a
// nonzero total.
void Divide(VLTransform& sum, float total)
{
    sum.translation = VectorScale(sum.translation, 1.0f / total);
    sum.scale = VectorScale(sum.scale, 1.0f / total);
}

} // namespace

VLTransform VL3DMesh::EvaluateTrack(const VL3DJointTrack& track, int joint, float time, bool loop,
                                    u32 length) const
{
    // Starts from the joint's local bind transform, so components without keys keep their bind
    // values.
    VLTransform out = localBind_[joint];
    std::size_t next = 0;
    if (!track.rotations.empty()) {
        const std::size_t i = FindInterval(track.rotationFrames, time);
        const float f = KeyFactor(track.rotationFrames, i, &next, time, loop, length);
        // A factor of 0 takes key i exactly. Otherwise the factor passed is 1 - f; for example, f
        // = 0.25 passes 0.75.
        out.rotation = f == 0 ? track.rotations[i] : SlerpQuaternion(track.rotations[next], track.rotations[i], 1 - f);
        NormalizeQuaternion(out.rotation);
    }
    if (!track.scales.empty()) {
        const std::size_t i = FindInterval(track.scaleFrames, time);
        // KeyFactor sets next afresh for each component, so sharing the variable is harmless.
        const float f = KeyFactor(track.scaleFrames, i, &next, time, loop, length);
        out.scale = Lerp(track.scales[i], track.scales[next], f);
    }
    if (!track.translations.empty()) {
        const std::size_t i = FindInterval(track.translationFrames, time);
        const float f = KeyFactor(track.translationFrames, i, &next, time, loop, length);
        out.translation = Lerp(track.translations[i], track.translations[next], f);
    }
    return out;
}

// Model-space transforms of every joint for the channel's animation at
// `time`, parented on the channel's transform when asked.
void VL3DMesh::ChannelModel(const VLAnimationChannel& channel, float time, bool withTransform,
                            std::vector<VLTransform>* model) const
{
    // Joints come parent before child, as ParseJoint appends them, so each parent's model
    // transform is ready before its children use it.
    const VL3DMeshAnimation& a = animations_[channel.animation];
    const std::vector<VL3DJoint>& joints = meshData_->joints;
    model->resize(joints.size());
    for (std::size_t j = 0; j < joints.size(); ++j) {
        const int track = a.trackOfJoint[j];
        // A joint with no track, or a track index out of range, uses its bind transform.
        const VLTransform local = track >= 0 && std::size_t(track) < a.data->jointTracks.size()
                                      ? EvaluateTrack(a.data->jointTracks[track], int(j), time, channel.loop,
                                                      a.data->length)
                                      : localBind_[j];
        const int parent = joints[j].parent;
        if (parent >= 0) (*model)[j] = ComposeTransform((*model)[parent], local);
        else (*model)[j] = withTransform ? ComposeTransform(channel.transform, local) : local;
    }
}

// Blends the model-space poses of the channels by weight. Channels with no weight, a bad animation
// or no joint tracks add nothing. With no contribution at all, every joint falls back to its world
// bind matrix.
void VL3DMesh::ComputePose()
{
    const std::size_t joints = meshData_->joints.size();
    float total = 0;
    // accumulated_ is not cleared here. Accumulate overwrites it for the first contributing
    // channel, since total is then 0.
    accumulated_.resize(joints);
    IVLResourceManager* resources = VL3DInterface::Instance()->Resources();
    for (const VLAnimationChannel& c : channels_) {
        if (c.weight <= 0 || BadAnimation(c.animation)) continue;
        VL3DAnimationData* data = animations_[c.animation].data;
        // The animation is marked as used before its data is read.
        resources->UseResource(data);
        if (data->jointTracks.empty()) continue;
        ChannelModel(c, c.time, true, &model_);
        for (std::size_t j = 0; j < joints; ++j) Accumulate(accumulated_[j], model_[j], c.weight, total);
        total += c.weight;
    }
    for (std::size_t j = 0; j < joints; ++j) {
        if (total > 0) {
            Divide(accumulated_[j], total);
            poseTransforms_[j] = accumulated_[j];
            poseMatrices_[j] = TransformToMatrix(poseTransforms_[j]);
        } else {
            poseMatrices_[j] = meshData_->joints[j].worldBind;
            poseTransforms_[j] = TransformFromMatrix(poseMatrices_[j]);
        }
    }
}

// Blends the channel transforms of every channel with a nonzero weight, whether active or not.
// With no such channel, the root transform is the default.
void VL3DMesh::ComputeRootMotion()
{
    VLTransform sum;
    float total = 0;
    for (const VLAnimationChannel& c : channels_) {
        if (c.weight == 0) continue;
        Accumulate(sum, c.transform, c.weight, total);
        total += c.weight;
    }
    if (total != 0) Divide(sum, total);
    rootTransform_ = total != 0 ? sum : VLTransform();
}

void VL3DMesh::RecomputeAll()
{
    // Without mesh data there is no pose to compute.
    if (!meshData_) return;
    ComputePose();
    ComputeBlendshapeOffsets();
    ComputeRootMotion();
    UpdateSoftwareVertices();
    ComputeJointBox();
}

// Events between the old and the new time of the update; new is taken after
// a loop wrap, so that the events between the start and the wrapped time are
// passed too.
void VL3DMesh::PassEvents(VLAnimationChannel& channel, const VL3DAnimationData& data, float oldSeconds,
                          float newSeconds) const
{
    // For example, playing forward with a wrap from 1.8 s to 0.3 s passes events after 1.8 s and
    // events up to 0.3 s. Without a wrap, the window is (old, new]; played backwards, it is [new,
    // old).
    const bool forward = channel.speed >= 0;
    const bool wrapped = forward ? newSeconds < oldSeconds : newSeconds > oldSeconds;
    for (std::size_t e = 0; e < data.events.size(); ++e) {
        const float t = data.events[e].time;
        bool passed;
        if (forward) passed = wrapped ? (t > oldSeconds || t <= newSeconds) : (oldSeconds < t && t <= newSeconds);
        else passed = wrapped ? (t < oldSeconds || t >= newSeconds) : (newSeconds <= t && t < oldSeconds);
        // The event's index into data.events is stored, not the event itself.
        if (passed) channel.events.push_back(u32(e));
    }
}

// Clears the flags from the last update, runs the weight and speed fades, steps and wraps each
// channel's time in frames, and gathers the events passed. It recomputes the pose only when
// something changed, and it always returns 0.
int VL3DMesh::UpdateAnimation(float dt)
{
    // A frame time that is no finite number (a unit's speed factor at an
    // infinity or NaN) moves nothing: its steps would leave times and
    // weights that are no number for good.
    if (!std::isfinite(dt)) dt = 0;
    // With no skeleton or no animations, only a pending weight change still needs a recompute.
    if (!weightsDirty_ && (!HasSkeleton() || animations_.empty())) return 0;
    if (frozen_) return 0;
    poseDirty_ = false;
    for (VLAnimationChannel& c : channels_) {
        c.finished = false;
        c.events.clear();
    }
    // A weight change made outside the update forces a recompute, even if no channel plays.
    bool changed = weightsDirty_;
    weightsDirty_ = false;
    // Fades take the time that passed, whichever way the animations play: a
    // frame played backwards (a negative speed factor) would otherwise push a
    // fade's weight past its ends and its end ever further away.
    const float fadeTime = std::fabs(dt);
    IVLResourceManager* resources = VL3DInterface::Instance()->Resources();
    for (VLAnimationChannel& c : channels_) {
        // A time set through SetChannelTime forces a recompute, even on an inactive channel.
        if (c.timeChanged) {
            c.timeChanged = false;
            changed = true;
        }
        if (!c.active) continue;
        // The fade is linear toward the target. For example, weight 0 with target 1 over 0.5 s and
        // dt = 0.1 gives 0.2 and leaves 0.4 s. The next step adds 0.1 × 0.8 / 0.4 and reaches 0.4.
        // A transition of -1 means no fade.
        if (c.weightTransition > 0) {
            if (fadeTime >= c.weightTransition) {
                c.weight = c.targetWeight;
                c.weightTransition = 0;
            } else {
                c.weight += fadeTime * (c.targetWeight - c.weight) / c.weightTransition;
                c.weightTransition -= fadeTime;
            }
        }
        if (c.speedTransition > 0) {
            if (fadeTime >= c.speedTransition) {
                c.speed = c.targetSpeed;
                c.speedTransition = 0;
            } else {
                c.speed += fadeTime * (c.targetSpeed - c.speed) / c.speedTransition;
                c.speedTransition -= fadeTime;
            }
        }
        // A channel whose animation was removed has nothing to play.
        if (c.weight <= 0 || BadAnimation(c.animation)) continue;
        VL3DAnimationData& data = *animations_[c.animation].data;
        resources->UseResource(&data);
        changed = true;
        // Channel times and lengths are counted in frames, and events are in seconds.
        const float fps = float(data.framesPerSecond), length = float(data.length);
        c.previousTime = c.time;
        const float oldSeconds = c.time / fps;
        // A step that is no finite number (a speed at an infinity or NaN) is
        // not taken: the time it left would never again end the animation.
        const float next = c.time + dt * fps * c.speed;
        if (std::isfinite(next)) c.time = next;
        if (c.time >= length) {
            // For example, length 60 and time 75 loop to 15. Without a loop, the time stays at the
            // end, and finished is set again on every update.
            c.time = c.loop ? std::fmod(c.time, length) : length;
            c.finished = true;
        } else if (c.time < 0) {
            // Played backwards: the start is the end.
            c.time = c.loop ? length + std::fmod(c.time, length) : 0;
            if (c.time >= length) c.time = 0;
            c.finished = true;
        }
        const float newSeconds = c.time / fps;
        // Events are looked for only when the time moved.
        if (newSeconds != oldSeconds) PassEvents(c, data, oldSeconds, newSeconds);
    }
    if (changed) RecomputeAll();
    return 0;
}

// Loaded animations stay; only the channels, root motion and blendshape weights are dropped before
// the recompute.
int VL3DMesh::ResetAnimations()
{
    frozen_ = false;
    channels_.clear();
    rootTransform_ = VLTransform();
    blendshapeWeights_.clear();
    RecomputeAll();
    return 0;
}

// Binds each joint track to the first mesh joint of the same name, and each blend track to the
// first blendshape target of the same name. Returns the resource manager's error, or 1 when no
// mesh is loaded or no resource came back.
int VL3DMesh::AddAnimation(const std::string& file)
{
    if (!meshData_) return 1;
    IVLResource* resource = nullptr;
    const int result = VL3DInterface::Instance()->Resources()->GetResource(
        file, VL3DAnimationProducer::Instance(), nullptr, &resource);
    if (result != 0 || !resource) return result != 0 ? result : 1;
    VL3DMeshAnimation a;
    a.data = static_cast<VL3DAnimationData*>(resource);
    const std::vector<VL3DJoint>& joints = meshData_->joints;
    a.trackOfJoint.assign(joints.size(), -1);
    for (std::size_t t = 0; t < a.data->jointTracks.size(); ++t) {
        const std::string& name = a.data->jointTracks[t].jointName;
        int bound = -1;
        for (std::size_t j = 0; j < joints.size() && bound < 0; ++j)
            if (joints[j].name == name) bound = int(j);
        a.jointOfTrack.push_back(bound);
        // When two tracks name the same joint, the later track wins in trackOfJoint.
        if (bound >= 0) a.trackOfJoint[bound] = int(t);
        else LogWarning("Animation joint " + name + " not found in mesh " + path_);
    }
    for (const VL3DBlendTrack& track : a.data->blendTracks) {
        VLBlendshapeTargetRef ref;
        for (std::size_t b = 0; b < blendshapes_.size() && ref.blendshape < 0; ++b) {
            const auto& targets = blendshapes_[b].data->targets;
            for (std::size_t t = 0; t < targets.size(); ++t)
                if (targets[t].name == track.targetName) {
                    ref = {int(b), int(t)};
                    break;
                }
        }
        // An unmatched target keeps its default reference, so the list stays aligned with
        // blendTracks.
        if (ref.blendshape < 0)
            LogWarning("Blendshape not found (" + track.targetName + ") referred in animation " + a.data->path);
        a.blendTargets.push_back(ref);
    }
    animations_.push_back(std::move(a));
    return 0;
}

// Animations after the removed one shift down by one index. Channels keep their indices, and
// BadAnimation guards those that now fall out of range.
int VL3DMesh::RemoveAnimation(int index)
{
    if (BadAnimation(index)) return 1;
    animations_[index].data->Release();
    animations_.erase(animations_.begin() + index);
    return 0;
}

int VL3DMesh::SetChannelAnimation(int channel, int animation)
{
    if (channel < 0 || channel >= kMaxChannels) return 1;
    // Channels are created on demand up to kMaxChannels, so indices below the one set may be new
    // default channels.
    if (channel >= static_cast<int>(channels_.size())) channels_.resize(std::size_t(channel) + 1);
    VLAnimationChannel& c = channels_[channel];
    c.animation = animation;
    c.time = c.previousTime = 0;
    // A new animation contributes nothing until it is given a weight. The -1 transitions mean no
    // fade is running.
    c.weight = 0;
    c.weightTransition = -1;
    c.speed = 0;
    c.speedTransition = -1;
    c.loop = true;
    c.transform = VLTransform();
    c.events.clear();
    return 0;
}

float VL3DMesh::GetChannelWeight(int channel) { return BadChannel(channel) ? 0 : channels_[channel].weight; }

int VL3DMesh::SetChannelWeight(int channel, float weight, float transition)
{
    if (BadChannel(channel) || BadAnimation(channels_[channel].animation)) return 1;
    VLAnimationChannel& c = channels_[channel];
    // A nonzero transition sets up a fade toward the target, which UpdateAnimation runs. A zero
    // transition sets the value at once.
    c.weightTransition = transition;
    if (transition != 0) c.targetWeight = weight;
    else c.weight = weight;
    return 0;
}

int VL3DMesh::SetChannelSpeed(int channel, float speed, float transition)
{
    if (BadChannel(channel) || BadAnimation(channels_[channel].animation)) return 1;
    VLAnimationChannel& c = channels_[channel];
    c.speedTransition = transition;
    if (transition != 0) c.targetSpeed = speed;
    else c.speed = speed;
    return 0;
}

int VL3DMesh::GetChannelTime(int channel, float* seconds)
{
    if (!seconds || BadChannel(channel) || BadAnimation(channels_[channel].animation)) return 1;
    *seconds = channels_[channel].time / float(animations_[channels_[channel].animation].data->framesPerSecond);
    return 0;
}

int VL3DMesh::SetChannelTime(int channel, float seconds)
{
    if (BadChannel(channel) || BadAnimation(channels_[channel].animation)) return 1;
    VLAnimationChannel& c = channels_[channel];
    // previousTime is set too, so the next update's events start from the new time, not from the
    // jump.
    c.time = c.previousTime = seconds * float(animations_[c.animation].data->framesPerSecond);
    c.timeChanged = true;
    return 0;
}

int VL3DMesh::SetChannelLoop(int channel, bool loop)
{
    if (BadChannel(channel)) return 1;
    channels_[channel].loop = loop;
    return 0;
}

int VL3DMesh::SetChannelActive(int channel, bool active)
{
    if (BadChannel(channel)) return 1;
    channels_[channel].active = active;
    return 0;
}

const VLTransform* VL3DMesh::GetChannelTransform(int channel)
{
    return BadChannel(channel) ? nullptr : &channels_[channel].transform;
}

int VL3DMesh::SetChannelTransform(int channel, const VLTransform* transform)
{
    if (BadChannel(channel) || !transform) return 1;
    channels_[channel].transform = *transform;
    return 0;
}

int VL3DMesh::ResetChannelTransform(int channel)
{
    if (BadChannel(channel)) return 1;
    // Every channel is moved by the inverse of this channel's transform. This keeps their
    // arrangement relative to one another and leaves this channel at the default transform.
    const VLTransform inverse = InvertTransform(channels_[channel].transform);
    for (VLAnimationChannel& c : channels_) c.transform = ComposeTransform(c.transform, inverse);
    channels_[channel].transform = VLTransform();
    poseDirty_ = true;
    return 0;
}

int VL3DMesh::GetAnimationDuration(int animation, float* seconds)
{
    if (!seconds) return 1;
    *seconds = 0;
    if (BadAnimation(animation)) return 1;
    const VL3DAnimationData& a = *animations_[animation].data;
    *seconds = float(a.length) / float(a.framesPerSecond);
    return 0;
}

bool VL3DMesh::IsChannelFinished(int channel) { return !BadChannel(channel) && channels_[channel].finished; }

// With a root-motion joint, returns that joint's pose relative to joint 0, taken against the same
// relation in the bind pose. Otherwise it blends each active animation's stored root transform,
// scaled by how far the channel has played.
int VL3DMesh::GetRootTransform(VLTransform* out)
{
    if (!out) return 1;
    *out = VLTransform();
    if (!HasSkeleton()) return 0;
    const std::size_t r = meshData_->rootMotionJoint;
    if (r != 0) {
        const VLTransform bindR = TransformFromMatrix(meshData_->joints[r].worldBind);
        const VLTransform bind0 = TransformFromMatrix(meshData_->joints[0].worldBind);
        *out = TransformDifference(TransformDifference(poseTransforms_[r], poseTransforms_[0]),
                                   TransformDifference(bindR, bind0));
        return 0;
    }
    VLTransform sum;
    float total = 0;
    for (const VLAnimationChannel& c : channels_) {
        if (!c.active || c.weight <= 0 || BadAnimation(c.animation)) continue;
        const VL3DAnimationData& a = *animations_[c.animation].data;
        if (!(a.rootFlags & (VL3D_ROOT_ROTATION | VL3D_ROOT_TRANSLATION | VL3D_ROOT_SCALE))) continue;
        // p is the played fraction. For example, time 15 of length 60 gives 0.25, so a quarter of
        // the root translation is taken, times the channel weight.
        const float p = c.time / float(a.length), w = c.weight * p;
        const VLQuaternion rotation = SlerpQuaternion(VLQuaternion(), a.rootTransform.rotation, p);
        if (total == 0) {
            if (a.rootFlags & VL3D_ROOT_ROTATION) sum.rotation = rotation;
            if (a.rootFlags & VL3D_ROOT_TRANSLATION) sum.translation = VectorScale(a.rootTransform.translation, w);
            if (a.rootFlags & VL3D_ROOT_SCALE) sum.scale = VectorScale(a.rootTransform.scale, w);
        } else {
            sum.translation = VectorAdd(sum.translation, VectorScale(a.rootTransform.translation, w));
            sum.scale = VectorAdd(sum.scale, VectorScale(a.rootTransform.scale, w));
            // The rotation blend uses the channel weight, not the one scaled by progress.
            sum.rotation = SlerpQuaternion(rotation, sum.rotation, total / (total + c.weight));
        }
        total += c.weight;
    }
    *out = CombineTransform(poseTransforms_[0], sum);
    return 0;
}

// Compares the root-motion joint's pose, relative to the blended root motion, with its pose in
// this channel at time 0 without the channel transform. Components the animation flags are
// replaced by its stored root transform.
int VL3DMesh::GetChannelRootTransform(VLTransform* out, int channel)
{
    if (!out) return 1;
    *out = VLTransform();
    if (BadChannel(channel) || !HasSkeleton() || BadAnimation(channels_[channel].animation)) return 1;
    const VLAnimationChannel& c = channels_[channel];
    const std::size_t r = meshData_->rootMotionJoint;
    const VLTransform rel = ComposeTransform(InvertTransform(rootTransform_), poseTransforms_[r]);
    ChannelModel(c, 0, false, &model_);
    const VLTransform c0 = model_[r];
    const VLTransform relative = ComposeTransform(InvertTransform(c0), rel);
    out->rotation = relative.rotation;
    out->scale = relative.scale;
    out->translation = VectorSubtract(rel.translation, c0.translation);
    const VL3DAnimationData& a = *animations_[c.animation].data;
    if (a.rootFlags & VL3D_ROOT_ROTATION) out->rotation = a.rootTransform.rotation;
    if (a.rootFlags & VL3D_ROOT_TRANSLATION) out->translation = a.rootTransform.translation;
    if (a.rootFlags & VL3D_ROOT_SCALE) out->scale = a.rootTransform.scale;
    return 0;
}

int VL3DMesh::AddAnimationEvent(const VLAnimationEvent& event)
{
    if (BadAnimation(int(event.animation))) return 1;
    std::vector<VLAnimationEvent>& events = animations_[event.animation].data->events;
    // An event with an existing name replaces that event, so names stay unique.
    for (VLAnimationEvent& e : events)
        if (e.name == event.name) {
            e = event;
            return 0;
        }
    events.push_back(event);
    return 0;
}

int VL3DMesh::RemoveAnimationEvent(int animation, const std::string& name)
{
    if (BadAnimation(animation)) return 1;
    std::vector<VLAnimationEvent>& events = animations_[animation].data->events;
    // Walks backwards so that erasing does not skip the entry after a match.
    for (std::size_t i = events.size(); i-- > 0;)
        if (events[i].name == name) events.erase(events.begin() + std::ptrdiff_t(i));
    return 0;
}

int VL3DMesh::RemoveAllAnimationEvents(int animation)
{
    if (BadAnimation(animation)) return 1;
    animations_[animation].data->events.clear();
    return 0;
}

int VL3DMesh::GetChannelEventCount(int channel)
{
    return BadChannel(channel) ? 0 : static_cast<int>(channels_[channel].events.size());
}

int VL3DMesh::GetChannelEvent(int channel, int index, VLAnimationEvent* out)
{
    if (!out || BadChannel(channel)) return 1;
    const VLAnimationChannel& c = channels_[channel];
    if (index < 0 || index >= static_cast<int>(c.events.size()) || BadAnimation(c.animation)) return 1;
    const std::vector<VLAnimationEvent>& events = animations_[c.animation].data->events;
    // Stored event indices can outlive events removed since the update, so they are checked again.
    if (c.events[index] >= events.size()) return 1;
    *out = events[c.events[index]];
    return 0;
}

} // namespace vlx
