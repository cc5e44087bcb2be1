// The mesh's blendshapes: targets bound to subsets, weights from animation
// tracks and from the host, and the per-vertex offsets they sum to.
#include <algorithm>
#include <cmath>
#include "VL3DBlendshapeProducer.h"
#include "VL3DInterface.h"
#include "VL3DMesh.h"
#include "VL3DText.h"
#include "VL3DMeshData.h"
#include "vlx/IVLResourceManager.h"

namespace vlx {

namespace {

// The track's weight at `time` frames; the channel's weight does not scale it.
// Before the first key the first key holds; a track without keys gives 0.
float TrackValue(const VL3DBlendTrack& track, float time)
{
    // Taking the shorter of the two lists keeps a track whose frame and weight lists differ in
    // length from reading past either one.
    const std::size_t n = std::min(track.frames.size(), track.weights.size());
    if (n == 0) return 0;
    // The segment is chosen by the whole frame, but the blend below uses the exact time. Example:
    // frames {0,10,20}, weights {0,1,0.5}: time 15 gives j=1, f=0.5, value 0.75; time 25 falls in
    // the last key and gives 0.5; time -3 matches no segment and gives weights[0], which is 0.
    const float k = std::trunc(time);
    std::size_t j = n;
    for (std::size_t i = 0; i < n && j == n; ++i)
        if (float(track.frames[i]) <= k && (i + 1 == n || k < float(track.frames[i + 1]))) j = i;
    if (j == n) return track.weights[0];
    if (j + 1 == n) return track.weights[j];
    const float f = (time - float(track.frames[j])) / float(track.frames[j + 1] - track.frames[j]);
    return track.weights[j] * (1 - f) + track.weights[j + 1] * f;
}

} // namespace

int VL3DMesh::AddBlendshape(const std::string& file)
{
    // Returns 1 when no mesh data is loaded or kMaxBlendshapes (256) blendshapes are already
    // added.
    if (!meshData_ || blendshapes_.size() >= std::size_t(kMaxBlendshapes)) return 1;
    IVLResource* resource = nullptr;
    const int result = VL3DInterface::Instance()->Resources()->GetResource(
        file, VL3DBlendshapeProducer::Instance(), nullptr, &resource);
    // A failure code from the manager is passed on; a success that yields no resource becomes 1.
    if (result != 0 || !resource) return result != 0 ? result : 1;
    VL3DMeshBlendshape b;
    // The reference the manager handed out stays in data and is given back in RemoveBlendshape.
    b.data = static_cast<VL3DBlendshapeData*>(resource);
    for (const VL3DBlendshapeTarget& target : b.data->targets) {
        int subset = -1;
        // The first subset whose name matches exactly (case counts) is the one the target binds
        // to.
        for (std::size_t s = 0; s < meshData_->subsets.size() && subset < 0; ++s)
            if (meshData_->subsets[s].name == target.subsetName) subset = int(s);
        // A target of a subset this mesh lacks, or one that names vertices
        // past the subset's end, would write outside the offsets.
        if (subset >= 0 && !target.FitsVertexCount(meshData_->subsets[subset].vertexCount)) subset = -1;
        if (subset < 0)
            LogWarning("Blendshape target " + target.name + " does not fit mesh " + path_ + " (" + file + ")");
        // subsetOfTarget stays parallel to the target list, one entry per target, so target t
        // looks up its subset at index t.
        b.subsetOfTarget.push_back(subset);
    }
    // The blendshape is kept even when none of its targets fit; those targets are then skipped
    // when offsets are summed.
    blendshapes_.push_back(std::move(b));
    return 0;
}

int VL3DMesh::RemoveBlendshape(int index)
{
    if (index < 0 || index >= static_cast<int>(blendshapes_.size())) return 1;
    blendshapes_[index].data->Release();
    // Erasing moves every later blendshape down one index; the rows of blendshapeWeights_ and the
    // animations' blendTargets are indexed by position and are not changed here.
    blendshapes_.erase(blendshapes_.begin() + index);
    return 0;
}

std::string VL3DMesh::GetBlendshapeName(int index)
{
    // An index out of range gives an empty string.
    if (index < 0 || index >= static_cast<int>(blendshapes_.size())) return std::string();
    return blendshapes_[index].data->path;
}

int VL3DMesh::FindBlendshapeTarget(VLBlendshapeTargetRef* out, const std::string& name)
{
    // out is reset before the search and left at the default reference when no target matches,
    // which is how a caller tells a miss; the call still returns 0. The first match in blendshape,
    // then target, order wins, ignoring case.
    if (!out) return 1;
    *out = VLBlendshapeTargetRef();
    for (std::size_t b = 0; b < blendshapes_.size(); ++b) {
        const auto& targets = blendshapes_[b].data->targets;
        for (std::size_t t = 0; t < targets.size(); ++t)
            if (EqualNoCase(targets[t].name, name)) {
                *out = {int(b), int(t)};
                return 0;
            }
    }
    return 0;
}

int VL3DMesh::SetBlendshapeWeight(const VLBlendshapeTargetRef& target, float weight)
{
    // Checked against the fixed limits rather than blendshapes_, so a weight can be set before its
    // blendshape is added; apply ignores entries whose blendshape or target does not exist.
    if (target.blendshape < 0 || target.target < 0 || target.blendshape >= kMaxBlendshapes ||
        target.target >= kMaxTargets)
        return 1;
    if (std::size_t(target.blendshape) >= blendshapeWeights_.size())
        blendshapeWeights_.resize(std::size_t(target.blendshape) + 1);
    std::vector<float>& weights = blendshapeWeights_[target.blendshape];
    // Example: a first weight for blendshape 2, target 5 grows blendshapeWeights_ to 3 rows and
    // row 2 to 6 weights, the new ones 0.
    if (std::size_t(target.target) >= weights.size()) weights.resize(std::size_t(target.target) + 1, 0.0f);
    weights[target.target] = weight;
    weightsDirty_ = true;
    return 0;
}

int VL3DMesh::GetBlendshapeTargetNames(std::vector<std::string>* out)
{
    if (!out) return 1;
    // Appends to out without clearing it first.
    for (const VL3DMeshBlendshape& b : blendshapes_)
        for (const VL3DBlendshapeTarget& t : b.data->targets) out->push_back(t.name);
    return 0;
}

void VL3DMesh::ComputeBlendshapeOffsets()
{
    const std::size_t subsets = meshData_->subsets.size();
    // Existing offset lists are zeroed in place, keeping their sizes, so a subset touched again
    // needs no new allocation.
    touched_.assign(subsets, false);
    for (auto& deltas : subsetDeltas_)
        for (VL3DVertexDelta& d : deltas) d = VL3DVertexDelta();

    auto apply = [&](int blendshape, int target, float value) {
        if (blendshape < 0 || std::size_t(blendshape) >= blendshapes_.size()) return;
        const VL3DMeshBlendshape& b = blendshapes_[blendshape];
        if (target < 0 || std::size_t(target) >= b.data->targets.size()) return;
        const int subset = b.subsetOfTarget[target];
        if (subset < 0) return;
        const VL3DBlendshapeTarget& t = b.data->targets[target];
        std::vector<VL3DVertexDelta>& deltas = subsetDeltas_[subset];
        // Only the first target reaching a subset in a pass grows its list; later ones find it
        // sized already.
        deltas.resize(meshData_->subsets[subset].vertexCount);
        touched_[subset] = true;
        // Target indices were checked against the subset's vertex count by FitsVertexCount when
        // the blendshape was added.
        const std::size_t n = std::min({t.indices.size(), t.positionDeltas.size(), t.normalDeltas.size()});
        for (std::size_t i = 0; i < n; ++i) {
            VL3DVertexDelta& d = deltas[t.indices[i]];
            d.position = VectorAdd(d.position, VectorScale(t.positionDeltas[i], value));
            d.normal = VectorAdd(d.normal, VectorScale(t.normalDeltas[i], value));
        }
    };

    for (const VLAnimationChannel& c : channels_) {
        // The channel weight only gates the channel: any weight above 0 applies the track values
        // unscaled.
        if (c.weight <= 0 || BadAnimation(c.animation)) continue;
        const VL3DMeshAnimation& a = animations_[c.animation];
        const std::size_t tracks = std::min(a.blendTargets.size(), a.data->blendTracks.size());
        for (std::size_t k = 0; k < tracks; ++k)
            if (a.blendTargets[k].blendshape >= 0)
                apply(a.blendTargets[k].blendshape, a.blendTargets[k].target,
                      TrackValue(a.data->blendTracks[k], c.time));
    }
    for (std::size_t b = 0; b < blendshapeWeights_.size(); ++b)
        for (std::size_t t = 0; t < blendshapeWeights_[b].size(); ++t)
            if (blendshapeWeights_[b][t] > 0) apply(int(b), int(t), blendshapeWeights_[b][t]);

    // A subset no target reached gets an empty list, freeing its storage until a target reaches it
    // again.
    for (std::size_t s = 0; s < subsets; ++s)
        if (!touched_[s]) subsetDeltas_[s] = std::vector<VL3DVertexDelta>();
}

} // namespace vlx
