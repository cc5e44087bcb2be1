// The node trees of the mesh versions before the flat layout.
#include "VL3DFileHeader.h"
#include "VL3DMeshParser.h"

namespace vlx {

namespace {

// Files below this version have no header: the payload starts with a single root node, and each
// subset record holds its own matrix, material offset and child table.
constexpr u32 kFirstHeaderVersion = 0x10701;   // a header and shared materials
// From this version the header holds four counts, a bounding box and eight skipped bytes ahead of
// the materials. Subsets, locators and attachments then follow as root records, one after another.
constexpr u32 kCountsHeaderVersion = 0x10805;  // subset, locator and attachment counts
// From this version the joint chunk opens with the index of the root-motion joint, and the joint
// nodes start 16 bytes in.
constexpr u32 kRootMotionVersion = 0x10604;    // the joint tree starts with the root-motion joint
// Deeper trees are refused rather than walked on the stack.
constexpr int kMaxDepth = 256;

// Type 2 has no case, and any type not listed here is accepted with nothing read.
enum NodeType : u32 { NODE_GROUP = 0, NODE_SUBSET = 1, NODE_LOCATOR = 3, NODE_BOX = 4, NODE_ATTACHMENT = 5 };

// Puts a node's local matrix under its parent's world matrix. MultiplyMatrix writes the product
// into its middle argument.
VLMatrix4 Below(const VLMatrix4& local, const VLMatrix4& parent)
{
    VLMatrix4 world;
    MultiplyMatrix(parent, world, local);
    return world;
}

} // namespace

// Reads the header that the version calls for, then walks the root records that follow the
// materials. Each root starts where the one before it ended.
bool VL3DMeshParser::ParseLegacy()
{
    VLByteReader in = Payload();
    // Files without a header have exactly one root node.
    u64 rootCount = 1;
    if (data_->version >= kCountsHeaderVersion) {
        const u32 subsets = in.ReadU32();
        const u32 materials = in.ReadU32();
        const u32 locators = in.ReadU32();
        const u32 attachments = in.ReadU32();
        VLBox& box = data_->box;
        box.minX = in.ReadFloat(), box.minY = in.ReadFloat(), box.minZ = in.ReadFloat();
        box.maxX = in.ReadFloat(), box.maxY = in.ReadFloat(), box.maxZ = in.ReadFloat();
        in.Skip(8);
        // The sum is taken in 64 bits so three u32 counts cannot wrap. For example, 2 subsets, 1
        // locator and 0 attachments give 3 roots.
        rootCount = u64(subsets) + locators + attachments;
        // The materials are read one after another. A material that is refused, or a reader that
        // has failed, refuses the file.
        for (u32 i = 0; i < materials && !in.Failed(); ++i)
            if (!ReadMaterial(in)) return false;
    } else if (data_->version >= kFirstHeaderVersion) {
        rootCount = in.ReadU32();
        const u32 materials = in.ReadU32();
        in.Skip(8);
        for (u32 i = 0; i < materials && !in.Failed(); ++i)
            if (!ReadMaterial(in)) return false;
    }
    // Catches a header or material list cut short by the end of the payload.
    if (in.Failed()) return false;

    std::size_t at = in.Position();
    for (u64 i = 0; i < rootCount; ++i) {
        std::size_t advance = 0;
        // Every root hangs under a default-constructed matrix at depth 0.
        if (!ParseNode(at, VLMatrix4(), 0, &advance)) return false;
        // Only subset records and the fixed 112-byte locators and attachments of counts-header
        // files report a size. A root that reports 0 leaves the next root at the same offset, and
        // visitedNodes_ then refuses that offset.
        at += advance;
    }
    return true;
}

// Each node opens with its type and child count, and its body starts at +16. The offsets of its
// child table follow from the body size of each type.
bool VL3DMeshParser::ParseNode(std::size_t offset, const VLMatrix4& parent, int depth, std::size_t* advance)
{
    *advance = 0;
    // A node met twice is a cycle or a shared branch: no tree.
    if (depth > kMaxDepth || !visitedNodes_.insert(offset).second) return false;
    VLByteReader in = Payload();
    // A node offset past the payload refuses the file.
    if (!in.Seek(offset)) return false;
    const u32 type = in.ReadU32();
    const u32 childCount = in.ReadU32();
    if (in.Failed()) return false;

    switch (type) {
    case NODE_GROUP: {
        // The group's 64-byte matrix sits at +16, so its child table starts at +80.
        in.Seek(offset + 16);
        const VLMatrix4 world = Below(ReadMatrix(in), parent);
        return !in.Failed() && ParseChildren(offset + 80, childCount, world, depth);
    }
    case NODE_SUBSET:
        // Subsets parse their own layout and report their record size through advance.
        return ParseLegacySubset(offset, childCount, parent, depth, advance);
    case NODE_LOCATOR:
    case NODE_ATTACHMENT: {
        in.Seek(offset + 16);
        VL3DNamedMatrix named;
        named.matrix = Below(ReadMatrix(in), parent);
        named.name = ReadName32(in);
        if (in.Failed()) return false;
        const VLMatrix4 world = named.matrix;
        (type == NODE_LOCATOR ? data_->locators : data_->attachments).push_back(std::move(named));
        // In counts-header files, locators and attachments are flat root records with no child
        // table, 16 + 64 + 32 = 112 bytes long.
        if (data_->version >= kCountsHeaderVersion) {
            *advance = 112;
            return true;
        }
        // In older files, the child table follows the 32-byte name at +112, and the children
        // inherit the node's world matrix.
        return ParseChildren(offset + 112, childCount, world, depth);
    }
    case NODE_BOX: {
        in.Seek(offset + 16);
        VLBox& box = data_->box;
        box.minX = in.ReadFloat(), box.minY = in.ReadFloat(), box.minZ = in.ReadFloat();
        box.maxX = in.ReadFloat(), box.maxY = in.ReadFloat(), box.maxZ = in.ReadFloat();
        // The six box floats end at +40, and the table starts at +48. A box does not change the
        // transform, so its children get the parent's matrix.
        return !in.Failed() && ParseChildren(offset + 48, childCount, parent, depth);
    }
    default:
        return true;
    }
}

// The table holds count u32 offsets into the payload. The whole table must fit in the payload
// before any entry is followed.
bool VL3DMeshParser::ParseChildren(std::size_t table, u32 count, const VLMatrix4& parent, int depth)
{
    VLByteReader in = Payload();
    if (!RangeFits(table, count, 4, in.Size())) return false;
    for (u32 i = 0; i < count; ++i) {
        in.Seek(table + std::size_t(i) * 4);
        const u32 child = in.ReadU32();
        std::size_t ignored = 0;
        // Children are reached through their offsets, not in sequence, so their sizes are not
        // needed.
        if (in.Failed() || !ParseNode(child, parent, depth + 1, &ignored)) return false;
    }
    return true;
}

// Has two layouts. The oldest one carries its own matrix, its material and a child table. The
// newer one takes its parent's matrix, names a shared material, and reports its record size.
bool VL3DMeshParser::ParseLegacySubset(std::size_t offset, u32 childCount, const VLMatrix4& parent, int depth,
                                       std::size_t* advance)
{
    VLByteReader in = Payload();
    // The index and vertex counts follow the type and child count at +8.
    in.Seek(offset + 8);
    VL3DSubset subset;
    const u32 indexCount = in.ReadU32();
    subset.vertexCount = in.ReadU32();

    if (data_->version < kFirstHeaderVersion) {
        subset.nodeMatrix = Below(ReadMatrix(in), parent);
        subset.texCoordSets = in.ReadU32();
        subset.weightCount = in.ReadU32();
        const u32 indexOffset = in.ReadU32();
        const u32 vertexOffset = in.ReadU32();
        const u32 materialOffset = in.ReadU32();
        subset.stride = in.ReadU32();
        const u32 boneCount = in.ReadU32();
        subset.skinned = in.ReadU8();
        // This layout has no attached-joint field, so a set joint-attached flag is dropped.
        subset.flags = in.ReadU8() & ~VL3D_SUBSET_JOINT_ATTACHED;
        // The fields and two flag bytes end at +110. The name sits at +112, and the child table
        // follows it at +144.
        in.Seek(offset + 112);
        subset.name = ReadName32(in);
        if (in.Failed()) return false;

        // The subset carries its own material.
        VLByteReader material = Payload();
        if (!material.Seek(materialOffset) || !ReadMaterial(material)) return false;
        // Takes the last entry of the material list as the material just read.
        subset.materialIndex = static_cast<u32>(data_->materials.size() - 1);

        // Rounds childCount + 143 down to a multiple of 16 and adds 16. For example, childCount 3
        // gives 144 + 16 = 160, childCount 0 gives 128 + 16 = 144, and childCount 17 gives 160 +
        // 16 = 176.
        const std::size_t bones = offset + ((std::size_t(childCount) + 143) & ~std::size_t(15)) + 16;
        if (!in.Seek(bones)) return false;
        // Each bone takes 96 bytes, 64 + 32, so the joint data starts after all the bone records.
        const std::size_t joints = bones + std::size_t(boneCount) * (64 + 32);
        if (!ReadBones(in, subset, boneCount, joints)) return false;
        if (!ReadGeometry(subset, indexCount, indexOffset, vertexOffset)) return false;
        const VLMatrix4 world = subset.nodeMatrix;
        data_->subsets.push_back(std::move(subset));
        // The subset is stored before its children are parsed, so it precedes them in
        // data_->subsets.
        return ParseChildren(offset + 144, childCount, world, depth);
    }

    // From 0x10701 on the record gives its children no place, so none are read.
    subset.texCoordSets = in.ReadU32();
    subset.weightCount = in.ReadU32();
    const u32 indexOffset = in.ReadU32();
    const u32 vertexOffset = in.ReadU32();
    subset.stride = in.ReadU32();
    const u32 boneCount = in.ReadU32();
    subset.materialIndex = in.ReadU32();
    const u32 recordSize = in.ReadU32();
    const u32 attachedJoint = in.ReadU32();
    // The nine u32 fields end at +52, and the flag bytes sit at +60.
    in.Seek(offset + 60);
    subset.skinned = in.ReadU8();
    subset.flags = in.ReadU8();
    in.Seek(offset + 64);
    subset.name = ReadName32(in);
    // The record must hold a 96-byte head plus 68 bytes per bone, and it must fit in the payload.
    // The arithmetic is done in 64 bits; for example, 2 bones need at least 232 bytes.
    if (in.Failed() || u64(recordSize) < 96 + u64(boneCount) * 68 || !RangeFits(offset, recordSize, 1, in.Size()))
        return false;
    if (subset.flags & VL3D_SUBSET_JOINT_ATTACHED) {
        // The attached joint is stored as s32, so values above its range are refused.
        if (attachedJoint > 0x7FFFFFFFu) return false;
        subset.attachedJoint = static_cast<s32>(attachedJoint);
    }
    subset.nodeMatrix = parent;
    // The bones' 64-byte parts start at +96, and the remaining 4 bytes per bone follow them. For
    // example, 2 bones put that second part at offset + 224.
    if (!ReadBones(in, subset, boneCount, offset + 96 + std::size_t(boneCount) * 64)) return false;
    if (!ReadGeometry(subset, indexCount, indexOffset, vertexOffset)) return false;
    data_->subsets.push_back(std::move(subset));
    *advance = recordSize;
    return true;
}

// The joint offsets are relative to the node area, which starts after the optional 16-byte
// root-motion prefix.
bool VL3DMeshParser::ParseJointTree(const u8* chunk, std::size_t size)
{
    VLByteReader tree(chunk, size);
    std::size_t start = 0;
    if (data_->version >= kRootMotionVersion) {
        data_->rootMotionJoint = tree.ReadU32();
        start = 16;
        if (tree.Failed()) return false;
    }
    // A chunk with no room for nodes is accepted as a mesh without joints.
    if (start >= size) return true;
    VLByteReader nodes(chunk + start, size - start);
    return ParseJoint(nodes, 0, -1, 0);
}

// Walks the joints depth first and appends each joint before its children. A parent's index is
// therefore always smaller than its children's. Each node has its child count at +4, its matrix at
// +16, its name after the matrix, and its table of child offsets at +112.
bool VL3DMeshParser::ParseJoint(VLByteReader& tree, std::size_t offset, s32 parent, int depth)
{
    if (depth > kMaxDepth || !visitedJoints_.insert(offset).second || !tree.Seek(offset + 4)) return false;
    const u32 childCount = tree.ReadU32();
    tree.Seek(offset + 16);
    VL3DJoint joint;
    joint.local = ReadMatrix(tree);
    joint.name = ReadName32(tree);
    joint.parent = parent;
    // The child table must fit in the chunk before the joint is stored.
    if (tree.Failed() || !RangeFits(offset + 112, childCount, 4, tree.Size())) return false;
    // The joint's index is its position in data_->joints, which its children record as their
    // parent.
    const s32 index = static_cast<s32>(data_->joints.size());
    data_->joints.push_back(std::move(joint));
    for (u32 i = 0; i < childCount; ++i) {
        tree.Seek(offset + 112 + std::size_t(i) * 4);
        const u32 child = tree.ReadU32();
        if (tree.Failed() || !ParseJoint(tree, child, index, depth + 1)) return false;
    }
    return true;
}

} // namespace vlx
