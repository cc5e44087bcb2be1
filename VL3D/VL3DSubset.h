#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "vlx/VLIndexBuffer.h"
#include "vlx/VLMath.h"
#include "vlx/VLVertexFormat.h"

namespace vlx {

class IVLVertexBuffer;
class IVLVertexDeclaration;

// Bits of VL3DSubset::flags.
enum VL3DSubsetFlag : u8 {
    VL3D_SUBSET_MORPHABLE = 0x1,          // blendshapes may change its vertices
    VL3D_SUBSET_JOINT_ATTACHED = 0x2,     // older files: follows attachedJoint
    VL3D_SUBSET_NEVER_TRANSPARENT = 0x4,
    VL3D_SUBSET_TANGENTS = 0x8,
    VL3D_SUBSET_SHADOW_VOLUME = 0x10,
};

// One drawable part of a mesh: a triangle list over its own vertices. The
// vertices stay in the mesh's payload (vertexOffset, stride x vertexCount
// bytes), laid out as position, normal, colour, texture coordinates, stored
// weights, bone index bytes when skinned, tangent when flagged.
struct VL3DSubset {
    std::string name;
    u32 vertexCount = 0;
    u32 texCoordSets = 0;
    u32 weightCount = 0;       // stored blend weights per vertex, 0 to 3
    u32 stride = 0;
    u32 materialIndex = 0;
    u8 skinned = 0;            // each vertex carries four bone index bytes
    u8 flags = 0;              // VL3DSubsetFlag bits
    s32 attachedJoint = -1;    // with VL3D_SUBSET_JOINT_ATTACHED
    std::size_t vertexOffset = 0;
    std::vector<u16> indices;  // every one below vertexCount
    std::vector<VLMatrix4> boneOffsets;
    std::vector<u32> boneJoints;  // the joint of each bone
    VLMatrix4 nodeMatrix;      // older files: the node's place in the mesh
    VLVertexFormat format;     // the vertex declaration

    // The shadow volume, read only when the device draws stencil shadows.
    bool hasShadowVolume = false;
    u32 shadowVertexCount = 0;
    u32 shadowStride = 0;
    std::size_t shadowVertexOffset = 0;
    std::vector<u16> shadowIndices;

    // Vertices blended on the CPU: weights without bone bytes, or bones
    // without hardware skinning.
    bool softwareProcessing = false;
    // Every bone index byte (of the vertices and of the shadow vertices)
    // names a bone of the subset; blending reads the palette only then.
    bool bonesValid = false;

    // On the device once the mesh is loaded (VL3DMeshData::CreateDeviceData);
    // the vertex buffers only for vertices the device blends or draws as stored.
    VLIndexBuffer* indexBuffer = nullptr;
    IVLVertexDeclaration* declaration = nullptr;
    IVLVertexBuffer* vertexBuffer = nullptr;
    VLIndexBuffer* shadowIndexBuffer = nullptr;
    IVLVertexBuffer* shadowVertexBuffer = nullptr;
};

} // namespace vlx
