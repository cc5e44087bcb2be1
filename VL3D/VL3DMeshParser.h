#pragma once
#include <cstddef>
#include <set>
#include "VL3DMeshData.h"
#include "vlx/VLByteReader.h"

namespace vlx {

// Fills a VL3DMeshData from a mesh file: the flat layout of the newest
// version and the node trees of the older ones. Any count, offset or index
// that points outside the payload or at a record that does not exist refuses
// the file.
class VL3DMeshParser {
public:
    VL3DMeshParser(VL3DMeshData* data, int capabilities) : data_(data), capabilities_(capabilities) {}

    const char* Parse(const u8* file, std::size_t size);

private:
    bool ParseFlat();
    bool ParseLegacy();
    bool ParseJointTree(const u8* chunk, std::size_t size);
    bool ParseJoint(VLByteReader& tree, std::size_t offset, s32 parent, int depth);
    bool ParseNode(std::size_t offset, const VLMatrix4& parent, int depth, std::size_t* advance);
    bool ParseChildren(std::size_t table, u32 count, const VLMatrix4& parent, int depth);
    bool ParseLegacySubset(std::size_t offset, u32 childCount, const VLMatrix4& parent, int depth,
                           std::size_t* advance);
    bool ReadMaterial(VLByteReader& in);
    bool ReadBones(VLByteReader& in, VL3DSubset& subset, u32 boneCount, std::size_t jointsAt);
    bool ReadGeometry(VL3DSubset& subset, u64 indexCount, u64 indexOffset, u64 vertexOffset);
    bool ReadShadowVolume(VL3DSubset& subset);
    bool Finish();
    bool BonesValid(const VL3DSubset& s) const;

    VLByteReader Payload() const { return VLByteReader(data_->payload.data(), data_->payload.size()); }

    VL3DMeshData* data_;
    int capabilities_;
    std::set<std::size_t> visitedNodes_;
    std::set<std::size_t> visitedJoints_;
};

} // namespace vlx
