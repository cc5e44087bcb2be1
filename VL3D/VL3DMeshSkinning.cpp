// The vertices the CPU changes: software skinning of subsets the device does
// not blend, and the blendshape offsets of morphing subsets.
#include <cmath>
#include <cstring>
#include "VL3DInterface.h"
#include "VL3DMesh.h"
#include "VL3DMeshData.h"
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vlx {

namespace {

// Files from this version on store three weights for every blended vertex;
// older ones blend a variable number of bones.
constexpr u32 kFixedWeightsVersion = 0x10704;

// memcpy reads the float from any byte offset, as the vertex layouts need.
float ReadFloat(const u8* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteVector(u8* p, const VLVector3& v)
{
    std::memcpy(p, &v.x, 4);
    std::memcpy(p + 4, &v.y, 4);
    std::memcpy(p + 8, &v.z, 4);
}

VLVector3 ReadVector(const u8* p) { return {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)}; }

// The weighted sum of up to four palette matrices.
void BlendMatrices(const std::vector<VLMatrix4>& palette, const u32* bones, const float* weights, int count,
                   VLMatrix4& out)
{
    // Zeroed first because the weighted matrices are summed into it.
    for (float& v : out.m) v = 0;
    for (int k = 0; k < count; ++k) {
        const float* m = palette[bones[k]].m;
        for (int e = 0; e < 16; ++e) out.m[e] += weights[k] * m[e];
    }
}

// Uses only the upper three rows and columns, so the translation does not move normals or
// tangents.
VLVector3 TransformNormal(const VLMatrix4& m, const VLVector3& n)
{
    return {n.x * m.m[0] + n.y * m.m[4] + n.z * m.m[8], n.x * m.m[1] + n.y * m.m[5] + n.z * m.m[9],
            n.x * m.m[2] + n.y * m.m[6] + n.z * m.m[10]};
}

#if defined(__SSE__)
// The same blend and products four lanes at a time: one matrix row a register.
void SkinSse(const std::vector<VLMatrix4>& palette, const u32* bones, const float* weights, const u8* in,
             u8* out, bool tangent, u32 tangentAt)
{
    // Each register holds one row of the blended matrix: the sum over the four bones of weight
    // times that bone's row.
    __m128 row[4];
    for (int r = 0; r < 4; ++r) {
        row[r] = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k)
            row[r] = _mm_add_ps(row[r], _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_loadu_ps(&palette[bones[k]].m[r * 4])));
    }
    // Multiplies x, y and z by the first three rows and adds the fourth row only for points; only
    // three lanes are written back.
    auto apply = [&](const u8* src, u8* dst, bool point) {
        __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(ReadFloat(src)), row[0]),
                                         _mm_mul_ps(_mm_set1_ps(ReadFloat(src + 4)), row[1])),
                              _mm_mul_ps(_mm_set1_ps(ReadFloat(src + 8)), row[2]));
        if (point) v = _mm_add_ps(v, row[3]);
        float lanes[4];
        _mm_storeu_ps(lanes, v);
        std::memcpy(dst, lanes, 12);
    };
    // Position at 0, normal at 12, tangent at its offset, matching the scalar path.
    apply(in, out, true);
    apply(in + 12, out + 12, false);
    if (tangent) apply(in + tangentAt, out + tangentAt, false);
}
#endif

} // namespace

bool VL3DMesh::SubsetOnCpu(std::size_t subset) const
{
    const VL3DSubset& s = meshData_->subsets[subset];
    // Software-processed subsets and morphable subsets with offsets are drawn from their CPU copy.
    return s.softwareProcessing || ((s.flags & VL3D_SUBSET_MORPHABLE) && !subsetDeltas_[subset].empty());
}

// Blendshape offsets apply to meshes without joints as well: their copies
// start from the stored vertices at every update instead of keeping the
// offsets of the previous one.
void VL3DMesh::UpdateSoftwareVertices()
{
    // Without the stored vertices there is nothing to start from, so the CPU copies keep their
    // last content.
    if (!meshData_ || meshData_->payload.empty()) return;
    const std::vector<VL3DSubset>& subsets = meshData_->subsets;
    for (std::size_t i = 0; i < subsets.size(); ++i)
        if (SubsetOnCpu(i) && cpuVertices_[i].size() == std::size_t(subsets[i].vertexCount) * subsets[i].stride)
            SkinSubset(i);
}

void VL3DMesh::SkinSubset(std::size_t index)
{
    const VL3DSubset& s = meshData_->subsets[index];
    const u8* source = meshData_->payload.data() + s.vertexOffset;
    u8* target = cpuVertices_[index].data();
    const bool fixed = meshData_->version >= kFixedWeightsVersion;
    // From the fixed-weight version on the blend reads three weights and four
    // bone bytes; a subset stored with fewer keeps its stored vertices.
    const bool skin = skinnable_[index] && HasSkeleton() && (!fixed || (s.weightCount >= 3 && s.skinned));
    // With two texture sets and three weights, weights start at 44, bone bytes at 56 and, for a
    // skinned subset, the tangent at 60.
    const u32 weightsAt = 28 + 8 * s.texCoordSets;
    const u32 bonesAt = weightsAt + 4 * s.weightCount;
    const bool tangent = (s.flags & VL3D_SUBSET_TANGENTS) != 0;
    const u32 tangentAt = bonesAt + (s.skinned ? 4 : 0);

    // The palette leaves out the world, which is set as transform when the CPU copy is drawn.
    if (skin) {
        palette_.resize(s.boneOffsets.size());
        for (std::size_t b = 0; b < s.boneOffsets.size(); ++b)
            MultiplyMatrix4(s.boneOffsets[b].m, poseMatrices_[s.boneJoints[b]].m, palette_[b].m);
    }
#if defined(__SSE__)
    const bool sse = VL3DInterface::Instance()->HasSSE();
#endif
    const std::vector<VL3DVertexDelta>& deltas = subsetDeltas_[index];
    VLMatrix4 blended;
    for (u32 v = 0; v < s.vertexCount; ++v) {
        const u8* in = source + std::size_t(v) * s.stride;
        u8* out = target + std::size_t(v) * s.stride;
        // Unskinned vertices copy only position, normal and tangent; the other bytes of the copy
        // are left as they are.
        if (!skin) {
            std::memcpy(out, in, 24);
            if (tangent) std::memcpy(out + tangentAt, in + tangentAt, 12);
        } else {
            u32 bones[4];
            float weights[4];
            int count = 0;
            if (fixed) {
                weights[0] = ReadFloat(in + weightsAt);
                weights[1] = ReadFloat(in + weightsAt + 4);
                weights[2] = ReadFloat(in + weightsAt + 8);
                // The fourth weight makes the four sum to one: 0.5, 0.3 and 0.1 give 0.1.
                weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
                for (int k = 0; k < 4; ++k) bones[k] = in[bonesAt + k];
                count = 4;
#if defined(__SSE__)
                if (sse) {
                    SkinSse(palette_, bones, weights, in, out, tangent, tangentAt);
                    // The SSE path skips the scalar blend; the offsets below still apply, since
                    // they run in their own loop.
                    continue;
                }
#endif
            } else {
                // The stored weights plus one implied weight of one minus their sum, at most four;
                // with 0.6 and 0.3 stored the third is 0.1. Zero weights are dropped, and
                // unskinned subsets use bone k for weight k.
                float sum = 0;
                for (u32 k = 0; k <= s.weightCount && k < 4; ++k) {
                    const float w = k < s.weightCount ? ReadFloat(in + weightsAt + 4 * k) : 1.0f - sum;
                    sum += w;
                    if (w == 0) continue;
                    weights[count] = w;
                    bones[count] = s.skinned ? in[bonesAt + k] : k;
                    ++count;
                }
            }
            BlendMatrices(palette_, bones, weights, count, blended);
            VLVector3 position;
            TransformPoint(blended, ReadVector(in), position);
            WriteVector(out, position);
            WriteVector(out + 12, TransformNormal(blended, ReadVector(in + 12)));
            if (tangent) WriteVector(out + tangentAt, TransformNormal(blended, ReadVector(in + tangentAt)));
        }
    }
    // Offsets are added after skinning, one per vertex; the summed normal is normalised again.
    if (!deltas.empty())
        for (u32 v = 0; v < s.vertexCount; ++v) {
            u8* out = target + std::size_t(v) * s.stride;
            WriteVector(out, VectorAdd(ReadVector(out), deltas[v].position));
            WriteVector(out + 12, NormalizeVector(VectorAdd(ReadVector(out + 12), deltas[v].normal)));
        }
    // Shadow vertices reuse the palette just built for this subset.
    if (skin && volumetricShadow_ && !cpuShadowVertices_[index].empty()) SkinShadowVertices(index, palette_);
}

// Shadow vertices: position, normal, three weights at 24 and four bone bytes at 36.
void VL3DMesh::SkinShadowVertices(std::size_t index, const std::vector<VLMatrix4>& palette)
{
    const VL3DSubset& s = meshData_->subsets[index];
    // A stride under 40 leaves no room for the four bone bytes at 36, so the shadow copy is left
    // as it is.
    if (s.shadowStride < 40) return;
    const u8* source = meshData_->payload.data() + s.shadowVertexOffset;
    u8* target = cpuShadowVertices_[index].data();
    VLMatrix4 blended;
    for (u32 v = 0; v < s.shadowVertexCount; ++v) {
        const u8* in = source + std::size_t(v) * s.shadowStride;
        u8* out = target + std::size_t(v) * s.shadowStride;
        float weights[4] = {ReadFloat(in + 24), ReadFloat(in + 28), ReadFloat(in + 32), 0};
        weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        const u32 bones[4] = {in[36], in[37], in[38], in[39]};
        BlendMatrices(palette, bones, weights, 4, blended);
        VLVector3 position;
        TransformPoint(blended, ReadVector(in), position);
        WriteVector(out, position);
        WriteVector(out + 12, TransformNormal(blended, ReadVector(in + 12)));
    }
}

} // namespace vlx
