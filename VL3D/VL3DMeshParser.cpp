/*
 * Reads a mesh file into a VL3DMeshData, refusing it with a message on any bad count, offset or
 * index. A flat-version file carries its payload right after a 16-byte header; otherwise the mesh
 * and optional joint tree are found as chunks. ParseFlat walks the counts, bounding box,
 * materials, subset records, locators, attachments and joints, with ReadGeometry and
 * ReadShadowVolume checking that every index and vertex range lies inside the payload. Finish then
 * checks cross-references, derives joint bind matrices, decides whether the payload must be kept
 * and sets the bounding sphere. Replace swaps a freshly parsed copy into the shared data only when
 * its subsets and joints keep the same layout.
 */
#include "VL3DMeshParser.h"
#include "VL3DFileHeader.h"
#include "vlx/IVLGraphicDevice3D.h"

namespace vlx {

namespace {

// The one message returned for every structural failure after the header.
const char* const kCorrupt = "Corrupt mesh file";

// Position, normal and colour come before the variable parts of a vertex.
constexpr u32 kVertexBaseSize = 28;
// ReadGeometry refuses subsets with more texture coordinate sets or weights than these limits.
constexpr u32 kMaxTexCoordSets = 8;
constexpr u32 kMaxWeights = 3;

} // namespace

const char* VL3DMeshParser::Parse(const u8* file, std::size_t size)
{
    VLByteReader in(file, size);
    VL3DFileHeader header;
    if (const char* refused = header.Read(in, "VLME", "Not a mesh file", true, kCorrupt)) return refused;
    data_->version = header.version;

    if (header.version == VL3D_FLAT_VERSION) {
        // Checks that header.count bytes from offset 16 lie within the file before they are
        // copied.
        if (!RangeFits(16, header.count, 1, size)) return kCorrupt;
        data_->payload.assign(file + 16, file + 16 + header.count);
        // Both the flat parse and Finish must succeed; either failing gives kCorrupt.
        return ParseFlat() && Finish() ? nullptr : kCorrupt;
    }

    VL3DByteRange mesh;
    bool corrupt = false;
    // A missing mesh chunk and a damaged chunk table get different messages.
    if (!header.FindChunk(file, size, VL3D_CHUNK_MESH, &mesh, &corrupt))
        return corrupt ? kCorrupt : "No mesh inside vlmesh file";
    VL3DByteRange tree;
    // The joint tree is optional, so a false result alone is not an error; only the corrupt flag
    // is.
    const bool hasTree = header.FindChunk(file, size, VL3D_CHUNK_JOINT_TREE, &tree, &corrupt);
    if (corrupt) return kCorrupt;
    data_->payload.assign(file + mesh.offset, file + mesh.offset + mesh.size);
    if (hasTree && !ParseJointTree(file + tree.offset, tree.size)) return kCorrupt;
    return ParseLegacy() && Finish() ? nullptr : kCorrupt;
}

bool VL3DMeshParser::ParseFlat()
{
    VLByteReader in = Payload();
    const u32 subsetCount = in.ReadU32();
    const u32 materialCount = in.ReadU32();
    const u32 locatorCount = in.ReadU32();
    const u32 attachmentCount = in.ReadU32();
    VLBox& box = data_->box;
    box.minX = in.ReadFloat(), box.minY = in.ReadFloat(), box.minZ = in.ReadFloat();
    box.maxX = in.ReadFloat(), box.maxY = in.ReadFloat(), box.maxZ = in.ReadFloat();
    const u32 jointCount = in.ReadU32();
    // These four bytes are read past.
    in.ReadU32();
    // The reads above are checked together through Failed rather than one by one.
    if (in.Failed()) return false;

    for (u32 i = 0; i < materialCount; ++i)
        if (!ReadMaterial(in)) return false;

    for (u32 i = 0; i < subsetCount; ++i) {
        // at marks the record's start; the Seek at the end uses recordSize from here, so bytes the
        // record holds beyond what is read are skipped.
        const std::size_t at = in.Position();
        VL3DSubset subset;
        const u32 indexCount = in.ReadU32();
        subset.vertexCount = in.ReadU32();
        subset.texCoordSets = in.ReadU32();
        subset.weightCount = in.ReadU32();
        const u32 indexOffset = in.ReadU32();
        const u32 vertexOffset = in.ReadU32();
        subset.stride = in.ReadU32();
        const u32 boneCount = in.ReadU32();
        subset.materialIndex = in.ReadU32();
        const u32 recordSize = in.ReadU32();
        in.ReadU32();
        subset.skinned = in.ReadU8();
        // The joint-attached bit from the file is cleared.
        subset.flags = in.ReadU8() & ~VL3D_SUBSET_JOINT_ATTACHED;
        in.ReadU16();
        subset.name = ReadName32(in);
        // A record is at least 80 fixed bytes plus 68 per bone (a 64-byte matrix and a 4-byte
        // joint index); 3 bones need recordSize of at least 284. The sum is done in 64 bits so a
        // huge boneCount cannot wrap.
        if (in.Failed() || u64(recordSize) < 80 + u64(boneCount) * 68 || !RangeFits(at, recordSize, 1, in.Size()))
            return false;
        // The joint indices follow all the bone matrices, at at + 80 + 64 per bone.
        if (!ReadBones(in, subset, boneCount, at + 80 + std::size_t(boneCount) * 64)) return false;
        if (!ReadGeometry(subset, indexCount, indexOffset, vertexOffset)) return false;
        data_->subsets.push_back(std::move(subset));
        in.Seek(at + recordSize);
    }

    // Locators come first, then attachments, read by one loop; the 64-bit sum keeps two large u32
    // counts from wrapping.
    for (u64 i = 0; i < locatorCount + u64(attachmentCount); ++i) {
        VL3DNamedMatrix named;
        named.matrix = ReadMatrix(in);
        named.name = ReadName32(in);
        if (in.Failed()) return false;
        (i < locatorCount ? data_->locators : data_->attachments).push_back(std::move(named));
    }

    for (u32 i = 0; i < jointCount; ++i) {
        VL3DJoint joint;
        joint.local = ReadMatrix(in);
        joint.parent = in.ReadS32();
        in.Skip(12);
        joint.name = ReadName32(in);
        if (in.Failed()) return false;
        data_->joints.push_back(std::move(joint));
    }
    return true;
}

bool VL3DMeshParser::ReadMaterial(VLByteReader& in)
{
    VL3DMeshMaterial record;
    VLMaterial& m = record.material;
    DefaultMaterial(m);
    // Four RGBA colours in file order: diffuse, ambient, emissive, specular.
    for (float* colour : {m.diffuse, m.ambient, m.emissive, m.specular})
        for (int c = 0; c < 4; ++c) colour[c] = in.ReadFloat();
    const u32 textureCount = in.ReadU32();
    m.shininess = in.ReadFloat();
    m.alphaTest = in.ReadU8() != 0;
    m.alphaBlend = in.ReadU8() != 0;
    // Any nonzero cull byte becomes 1.
    m.cullMode = in.ReadU8() != 0 ? 1 : 0;
    in.ReadU8();
    // Only the lowest bit chooses the normal-map shader.
    m.shaderVariant = (in.ReadU8() & 1) ? VL_SHADER_NORMAL_MAP : VL_SHADER_STANDARD;
    in.Skip(3);
    record.name = ReadName32(in);
    // The texture names, 32 bytes each, are checked to fit before any is read, so a huge count
    // fails before the list grows.
    if (in.Failed() || !RangeFits(in.Position(), textureCount, 32, in.Size())) return false;
    m.textureCount = static_cast<s32>(textureCount);
    for (u32 t = 0; t < textureCount; ++t) record.textures.push_back(ReadName32(in));
    data_->materials.push_back(std::move(record));
    return !in.Failed();
}

bool VL3DMeshParser::ReadBones(VLByteReader& in, VL3DSubset& subset, u32 boneCount, std::size_t jointsAt)
{
    // Both the bone matrices (64 bytes each, from the current position) and the joint indices (4
    // bytes each, from jointsAt) must fit in the record's data.
    if (!RangeFits(in.Position(), boneCount, 64, in.Size()) || !RangeFits(jointsAt, boneCount, 4, in.Size()))
        return false;
    for (u32 b = 0; b < boneCount; ++b) subset.boneOffsets.push_back(ReadMatrix(in));
    in.Seek(jointsAt);
    for (u32 b = 0; b < boneCount; ++b) subset.boneJoints.push_back(in.ReadU32());
    return !in.Failed();
}

bool VL3DMeshParser::ReadGeometry(VL3DSubset& subset, u64 indexCount, u64 indexOffset, u64 vertexOffset)
{
    const std::size_t size = data_->payload.size();
    if (subset.texCoordSets > kMaxTexCoordSets || subset.weightCount > kMaxWeights) return false;
    // Example: 2 texture coordinate sets, 3 weights, skinned, with tangents need 28+16+12+4+12 =
    // 72 bytes, so the stride must be at least 72.
    const u64 needed = kVertexBaseSize + 8ull * subset.texCoordSets + 4ull * subset.weightCount +
                       (subset.skinned ? 4 : 0) + ((subset.flags & VL3D_SUBSET_TANGENTS) ? 12 : 0);
    // The stride is not checked for a subset with no vertices.
    if (subset.vertexCount > 0 && subset.stride < needed) return false;
    if (!RangeFits(indexOffset, indexCount, 2, size) ||
        !RangeFits(vertexOffset, subset.vertexCount, subset.stride, size))
        return false;
    subset.vertexOffset = static_cast<std::size_t>(vertexOffset);

    VLByteReader in = Payload();
    in.Seek(static_cast<std::size_t>(indexOffset));
    subset.indices.reserve(static_cast<std::size_t>(indexCount));
    for (u64 i = 0; i < indexCount; ++i) {
        const u16 index = in.ReadU16();
        // Every index must name a vertex of its own subset.
        if (index >= subset.vertexCount) return false;
        subset.indices.push_back(index);
    }

    subset.format.texCoordSets = static_cast<s32>(subset.texCoordSets);
    subset.format.blendWeights = static_cast<s32>(subset.weightCount);
    subset.format.blendIndices = subset.skinned != 0;
    subset.format.tangent = (subset.flags & VL3D_SUBSET_TANGENTS) != 0;
    subset.format.normal = 1;
    subset.format.matchFlag = 1;
    subset.format.colour = 1;
    // Software processing is chosen for weights without bone indices, or for skinning on a device
    // without VL_CAPS_HW_SKINNING.
    subset.softwareProcessing = (subset.weightCount > 0 && !subset.skinned) ||
                                (subset.skinned && !(capabilities_ & VL_CAPS_HW_SKINNING));

    // The shadow volume is read only when the subset has one and the device supports stencil
    // shadows.
    if ((subset.flags & VL3D_SUBSET_SHADOW_VOLUME) && (capabilities_ & VL_CAPS_STENCIL_SHADOWS))
        return ReadShadowVolume(subset);
    return true;
}

bool VL3DMeshParser::ReadShadowVolume(VL3DSubset& subset)
{
    // The shadow block starts after the subset's vertex data, rounded by Align16.
    const u64 block = subset.vertexOffset + Align16(std::size_t(subset.stride) * subset.vertexCount);
    VLByteReader in = Payload();
    if (!in.Seek(static_cast<std::size_t>(block))) return false;
    subset.shadowVertexCount = in.ReadU32();
    const u32 indexCount = in.ReadU32();
    // The block header is 16 bytes: vertex count, index count and 8 bytes read past.
    in.Skip(8);
    if (in.Failed()) return false;
    // 24 bytes of position and normal; with weights, 4 per weight plus 4 bone bytes. Example: 2
    // weights give 28 + 8 = 36.
    subset.shadowStride = subset.weightCount > 0 ? 28 + 4 * subset.weightCount : 24;
    // The shadow vertices follow the indices, again rounded by Align16.
    subset.shadowVertexOffset = static_cast<std::size_t>(block + 16 + Align16(std::size_t(indexCount) * 2));
    if (!RangeFits(block + 16, indexCount, 2, in.Size()) ||
        !RangeFits(subset.shadowVertexOffset, subset.shadowVertexCount, subset.shadowStride, in.Size()))
        return false;
    for (u32 i = 0; i < indexCount; ++i) {
        const u16 index = in.ReadU16();
        if (index >= subset.shadowVertexCount) return false;
        subset.shadowIndices.push_back(index);
    }
    subset.hasShadowVolume = true;
    return true;
}

bool VL3DMeshParser::BonesValid(const VL3DSubset& s) const
{
    const std::size_t bones = s.boneOffsets.size();
    if (bones == 0) return false;
    // Without bone indices, the weights' count must stay below the bone count.
    if (!s.skinned) return s.weightCount < bones;
    const u8* payload = data_->payload.data();
    // The bone bytes follow the base, texture coordinates and weights; with 1 set and 2 weights
    // they start at 28 + 8 + 8 = 44. Each of the 4 must be below the bone count.
    const u32 bonesAt = kVertexBaseSize + 8 * s.texCoordSets + 4 * s.weightCount;
    for (u32 v = 0; v < s.vertexCount; ++v)
        for (u32 k = 0; k < 4; ++k)
            if (payload[s.vertexOffset + std::size_t(v) * s.stride + bonesAt + k] >= bones) return false;
    // Shadow vertices carry bone bytes only when the subset has weights.
    if (!s.hasShadowVolume || s.weightCount == 0) return true;
    // Shadow vertices: position, normal, the weights, then the bone bytes.
    const u32 shadowBonesAt = 24 + 4 * s.weightCount;
    for (u32 v = 0; v < s.shadowVertexCount; ++v)
        for (u32 k = 0; k < 4; ++k)
            if (payload[s.shadowVertexOffset + std::size_t(v) * s.shadowStride + shadowBonesAt + k] >= bones)
                return false;
    return true;
}

bool VL3DMeshParser::Finish()
{
    VL3DMeshData& d = *data_;
    for (std::size_t i = 0; i < d.joints.size(); ++i) {
        VL3DJoint& joint = d.joints[i];
        // A parent must be -1 or an earlier joint, so one forward pass always finds the parent's
        // worldBind ready and the tree has no cycles.
        if (joint.parent < -1 || joint.parent >= static_cast<s64>(i)) return false;
        if (joint.parent < 0) {
            joint.worldBind = joint.local;
            joint.depth = 0;
        } else {
            const VL3DJoint& parent = d.joints[joint.parent];
            MultiplyMatrix(parent.worldBind, joint.worldBind, joint.local);
            joint.depth = parent.depth + 1;
        }
    }
    // With no joints, any rootMotionJoint passes.
    if (!d.joints.empty() && d.rootMotionJoint >= d.joints.size()) return false;

    bool keep = false;
    for (VL3DSubset& subset : d.subsets) {
        subset.bonesValid = BonesValid(subset);
        // Material, bone joint and attached joint indices are checked here, so later code can
        // index with them.
        if (subset.materialIndex >= d.materials.size()) return false;
        for (u32 joint : subset.boneJoints)
            if (joint >= d.joints.size()) return false;
        if (subset.attachedJoint >= static_cast<s64>(d.joints.size())) return false;
        // The material index was checked above in this same pass before its material is read here.
        keep = keep || subset.softwareProcessing || (subset.flags & VL3D_SUBSET_MORPHABLE) ||
               d.materials[subset.materialIndex].material.alphaBlend;
    }
    // The payload is also kept when the device lacks VL_CAPS_ALWAYS or Parse asked to keep
    // geometry.
    d.keepPayload = d.keepPayload || keep || !(capabilities_ & VL_CAPS_ALWAYS);

    // The sphere encloses the box: its centre and half its diagonal. Example: box (0,0,0)-(2,2,1)
    // gives centre (1,1,0.5) and radius 1.5.
    d.sphereCentre = {(d.box.minX + d.box.maxX) * 0.5f, (d.box.minY + d.box.maxY) * 0.5f,
                      (d.box.minZ + d.box.maxZ) * 0.5f};
    d.sphereRadius = VectorDistance({d.box.minX, d.box.minY, d.box.minZ}, {d.box.maxX, d.box.maxY, d.box.maxZ}) * 0.5f;
    return true;
}

const char* VL3DMeshData::Parse(const u8* file, std::size_t size, int capabilities, bool keepGeometry)
{
    Clear();
    // Set after Clear, which resets keepPayload to false.
    keepPayload = keepGeometry;
    return VL3DMeshParser(this, capabilities).Parse(file, size);
}

namespace {

// Equal names in the same order keep subset indices, such as those bound by blendshape targets,
// valid across a reload.
bool SameLayout(const VL3DSubset& a, const VL3DSubset& b)
{
    return a.name == b.name && a.vertexCount == b.vertexCount && a.texCoordSets == b.texCoordSets &&
           a.weightCount == b.weightCount && a.stride == b.stride && a.skinned == b.skinned && a.flags == b.flags &&
           a.attachedJoint == b.attachedJoint && a.boneOffsets.size() == b.boneOffsets.size() &&
           a.hasShadowVolume == b.hasShadowVolume && a.shadowVertexCount == b.shadowVertexCount &&
           a.shadowStride == b.shadowStride && a.softwareProcessing == b.softwareProcessing &&
           a.bonesValid == b.bonesValid;
}

// Only name and parent must match; a joint's local matrix may change.
bool SameLayout(const VL3DJoint& a, const VL3DJoint& b) { return a.name == b.name && a.parent == b.parent; }

template <class T>
bool SameLayouts(const std::vector<T>& a, const std::vector<T>& b)
{
    // Order counts: the same subsets in another order do not match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameLayout(a[i], b[i])) return false;
    return true;
}

} // namespace

const char* VL3DMeshData::Replace(VL3DResource* fresh)
{
    VL3DMeshData& other = *static_cast<VL3DMeshData*>(fresh);
    // The check comes before any change, so a refused reload leaves this data as it was.
    if (!SameLayouts(subsets, other.subsets) || !SameLayouts(joints, other.joints))
        return "Mesh file no longer fits the meshes that use it";
    // This data's own buffers are given back before its subsets are swapped out.
    ReleaseDeviceData();
    version = other.version;
    // After the swaps the fresh object holds this data's old lists, whose device pointers were
    // cleared above.
    payload.swap(other.payload);
    materials.swap(other.materials);
    subsets.swap(other.subsets);
    locators.swap(other.locators);
    attachments.swap(other.attachments);
    joints.swap(other.joints);
    rootMotionJoint = other.rootMotionJoint;
    box = other.box;
    sphereCentre = other.sphereCentre;
    sphereRadius = other.sphereRadius;
    keepPayload = other.keepPayload;
    // Meshes compare this count with what they built their picking geometry from and rebuild on a
    // difference.
    ++replacements;
    // The device data came with the subsets; the other one now holds none.
    device_ = other.device_;
    other.device_ = nullptr;
    return nullptr;
}

void VL3DMeshData::Clear()
{
    ReleaseDeviceData();
    version = 0;
    // Assigning an empty vector frees the payload's storage.
    payload = std::vector<u8>();
    materials.clear();
    subsets.clear();
    locators.clear();
    attachments.clear();
    joints.clear();
    rootMotionJoint = 0;
    box = VLBox();
    sphereCentre = VLVector3();
    sphereRadius = 0;
    keepPayload = false;
}

} // namespace vlx
