// Drawing the mesh: the opaque and transparent passes with the merged
// material, the bone palette or the CPU vertices, the overlays and the
// shadow volumes.
#include <cstring>
#include "VL3DInterface.h"
#include "VL3DMesh.h"
#include "VL3DMeshData.h"
#include "VL3DTriangleSorter.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitCamera.h"

namespace vlx {

namespace {

// Red in the vertex colour format the line drawing uses, used for every skeleton line.
constexpr u32 kSkeletonColour = 0xFF0000FFu;
// Half the edge of the cube drawn around each joint, so each cube is 0.2 wide on every axis.
constexpr float kJointHalfSize = 0.1f;

// The overlay drawn by the edges debug flag: black diffuse and ambient, the colour taken from the
// specular term, wireframe, untextured and with a small negative depth bias.
VLMaterial EdgeMaterial()
{
    VLMaterial m;
    DefaultMaterial(m);
    for (float* colour : {m.diffuse, m.ambient})
        for (int c = 0; c < 4; ++c) colour[c] = 0;
    const float specular[4] = {0.2509804f, 1, 0.2509804f, 1};
    std::memcpy(m.specular, specular, sizeof specular);
    m.wireframe = 1;
    m.materialColour = 1;
    m.textureCount = 0;
    m.depthBias = -0.0005f;
    return m;
}

} // namespace

// Subsets attached to a joint follow that joint's pose on top of the mesh world; a missing flag or
// a joint index outside the pose array falls back to the mesh world.
VLMatrix4 VL3DMesh::SubsetWorld(const VL3DSubset& s) const
{
    if (!(s.flags & VL3D_SUBSET_JOINT_ATTACHED) || s.attachedJoint < 0 ||
        std::size_t(s.attachedJoint) >= poseMatrices_.size())
        return WorldMatrix();
    VLMatrix4 w;
    MultiplyMatrix(WorldMatrix(), w, poseMatrices_[s.attachedJoint]);
    return w;
}

bool VL3DMesh::SubsetTransparent(const VL3DSubset& s) const
{
    // The never-transparent flag outranks both the override and the subset's own material.
    if (s.flags & VL3D_SUBSET_NEVER_TRANSPARENT) return false;
    if (materialOverride_.setFlags & VL_MATERIAL_ALPHA_BLEND) return materialOverride_.alphaBlend != 0;
    return meshData_->materials[s.materialIndex].material.alphaBlend != 0;
}

bool VL3DMesh::HasTransparentParts()
{
    if (!meshData_) return false;
    // An override that sets alpha blending decides for every subset at once, so the subsets need
    // not be checked.
    if (materialOverride_.setFlags & VL_MATERIAL_ALPHA_BLEND) return materialOverride_.alphaBlend != 0;
    for (const VL3DSubset& s : meshData_->subsets)
        if (SubsetTransparent(s)) return true;
    return false;
}

// Textures handed to the whole mesh replace every subset's own textures; a replacement wins over
// the given texture, and at most eight stages are set.
void VL3DMesh::SetSubsetTextures(std::size_t index)
{
    IVLGraphic* graphic = VL3DInterface::Instance()->Graphic();
    if (!graphic) return;
    if (!meshTextures_.empty()) {
        for (std::size_t i = 0; i < meshTextures_.size() && i < 8; ++i)
            graphic->SetTexture(int(i), meshTextures_[i].replacement ? meshTextures_[i].replacement
                                                                     : meshTextures_[i].given);
    } else {
        const std::vector<VL3DSubsetTexture>& textures = subsetTextures_[index];
        for (std::size_t i = 0; i < textures.size() && i < 8; ++i) graphic->SetTexture(int(i), textures[i].texture);
    }
    graphic->ResetTextures();
}

// Bone i = its offset x the pose of its joint x the subset's world.
void VL3DMesh::SetBonePalette(const VL3DSubset& s, const VLMatrix4& world)
{
    // The palette is a member reused by every skinned subset, so it is only valid for the draw
    // that follows.
    palette_.resize(s.boneOffsets.size());
    VLMatrix4 skin;
    for (std::size_t b = 0; b < s.boneOffsets.size(); ++b) {
        MultiplyMatrix4(s.boneOffsets[b].m, poseMatrices_[s.boneJoints[b]].m, skin.m);
        MultiplyMatrix4(skin.m, world.m, palette_[b].m);
    }
    VL3DInterface::Instance()->Device3D()->SetBoneMatrices(reinterpret_cast<const VLFloat16*>(palette_.data()),
                                                         unsigned(palette_.size()));
}

// Sets the subset's textures, its merged render states and its transform, then draws either the
// CPU copy of its vertices, its device buffer or its stored vertices.
void VL3DMesh::DrawSubset(std::size_t index)
{
    IVLGraphicDevice3D* device = VL3DInterface::Instance()->Device3D();
    const VL3DSubset& s = meshData_->subsets[index];
    const VLMatrix4 world = SubsetWorld(s);
    SetSubsetTextures(index);

    // The override's marked fields stay and the subset's material fills the rest, so the override
    // wins wherever it sets a field.
    VLMaterial material = materialOverride_;
    MergeMaterial(material, meshData_->materials[s.materialIndex].material);
    if (debugFlags_ & VL_MESH_DEBUG_WIREFRAME) material.wireframe = 1;
    // Never-transparent subsets lose both blending and alpha test even when the override asks for
    // them; blended subsets stop writing depth.
    if (s.flags & VL3D_SUBSET_NEVER_TRANSPARENT) {
        material.alphaBlend = 0;
        material.alphaTest = 0;
    } else if (material.alphaBlend) {
        material.depthWrite = 0;
    }
    device->SetRenderStates(&material);

    VLIndexBuffer* indices = s.indexBuffer;
    VLIndexBuffer* sorted = nullptr;
    // Blended triangles are sorted against the active camera's position; without a camera, a
    // position or a sorted result the subset's own index order is drawn.
    if (material.alphaBlend) {
        IVLSceneManager* scene = VL3DInterface::Instance()->SceneManager();
        IVLUnitCamera* camera = scene ? scene->GetActiveCamera() : nullptr;
        // Stored vertices are handed to the sorter only while the payload is still kept; otherwise
        // it gets null.
        const u8* stored = meshData_->payload.empty() ? nullptr : meshData_->payload.data() + s.vertexOffset;
        if (camera && camera->GetPosition())
            sorted = VL3DTriangleSorter::SortTriangles(device, *camera->GetPosition(), world, s, stored);
        if (sorted) indices = sorted;
    }

    // CPU vertices were skinned and morphed without the world or the node matrix, so only the
    // subset world is set here.
    if (SubsetOnCpu(index) && !cpuVertices_[index].empty()) {
        device->SetTransform(VL_TRANSFORM_WORLD, &world.m);
        device->DrawIndexedTemp(indices, cpuVertices_[index].data(), s.vertexCount, s.stride, s.declaration);
    } else {
        // Device skinning puts the world into each palette matrix; other subsets get the world
        // combined with their node matrix.
        if (s.weightCount > 0 && skinnable_[index]) {
            SetBonePalette(s, world);
        } else {
            VLMatrix4 node;
            MultiplyMatrix(world, node, s.nodeMatrix);
            device->SetTransform(VL_TRANSFORM_WORLD, &node.m);
        }
        // With neither a device buffer nor a payload nothing is drawn, but the states and
        // transform above are already set.
        if (s.vertexBuffer) device->DrawIndexed(indices, s.vertexBuffer, s.declaration);
        else if (!meshData_->payload.empty())
            device->DrawIndexedTemp(indices, meshData_->payload.data() + s.vertexOffset, s.vertexCount, s.stride,
                                    s.declaration);
    }
    // A sorted buffer is made per draw and released right after it.
    if (sorted) device->ReleaseIndexBuffer(sorted);
}

// Rebuilds the debug lines from the current pose: twelve edges of a cube around each joint's
// translation (matrix elements 12 to 14) and one line to its parent.
void VL3DMesh::BuildSkeletonLines()
{
    skeletonLines_.clear();
    const float h = kJointHalfSize;
    for (std::size_t j = 0; j < poseMatrices_.size(); ++j) {
        const float* p = &poseMatrices_[j].m[12];
        for (int axis = 0; axis < 3; ++axis)
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    // The edge along `axis` at the two other axes' corners a, b.
                    float from[3], to[3];
                    // u and v are the two other axes; for axis 0 they are 1 and 2, for axis 2 they
                    // are 0 and 1.
                    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                    from[axis] = p[axis] - h;
                    to[axis] = p[axis] + h;
                    from[u] = to[u] = p[u] + (a ? h : -h);
                    from[v] = to[v] = p[v] + (b ? h : -h);
                    skeletonLines_.push_back({from[0], from[1], from[2], to[0], to[1], to[2]});
                }
        // Joints with a negative parent are roots and get no line to a parent.
        const int parent = meshData_->joints[j].parent;
        if (parent >= 0) {
            const float* q = &poseMatrices_[parent].m[12];
            skeletonLines_.push_back({p[0], p[1], p[2], q[0], q[1], q[2]});
        }
    }
}

// Returns 1 when there is no mesh data or no device, 0 otherwise; a dirty pose is recomputed once
// before any subset is drawn.
int VL3DMesh::Render(bool transparentPass)
{
    if (!meshData_) return 1;
    if (poseDirty_) {
        poseDirty_ = false;
        RecomputeAll();
    }
    VL3DInterface* module = VL3DInterface::Instance();
    IVLGraphicDevice3D* device = module->Device3D();
    if (!device) return 1;
    module->Resources()->UseResource(meshData_);
    device->SelectLights(GetPosition());

    // Each subset is drawn in exactly one of the two passes, chosen by the same test
    // HasTransparentParts uses.
    for (std::size_t i = 0; i < meshData_->subsets.size(); ++i)
        if (SubsetTransparent(meshData_->subsets[i]) == transparentPass) DrawSubset(i);
    // The skeleton and edge overlays are only drawn in the opaque pass.
    if (transparentPass) return 0;

    if (debugFlags_ & VL_MESH_DEBUG_SKELETON) {
        if (module->Graphic()) module->Graphic()->ResetTextures();
        // The joint positions come from the pose matrices in mesh space, so the lines are drawn
        // under the mesh matrix.
        device->SetTransform(VL_TRANSFORM_WORLD, GetMatrix());
        BuildSkeletonLines();
        for (const auto& line : skeletonLines_)
            device->DrawLine3D(reinterpret_cast<const VLFloat6*>(line.data()), kSkeletonColour, 1);
    }
    if (debugFlags_ & VL_MESH_DEBUG_EDGES) {
        // The edges draw every subset again with the edge material as override; the caller's
        // override is restored afterwards.
        const VLMaterial saved = materialOverride_;
        materialOverride_ = EdgeMaterial();
        for (std::size_t i = 0; i < meshData_->subsets.size(); ++i) DrawSubset(i);
        materialOverride_ = saved;
    }
    return 0;
}

// Draws the shadow volumes of subsets that have one and an index buffer, skinned on the CPU, by
// the palette or under the node matrix, like DrawSubset; returns 1 without mesh data or device.
int VL3DMesh::RenderShadow()
{
    if (!meshData_) return 1;
    VL3DInterface* module = VL3DInterface::Instance();
    IVLGraphicDevice3D* device = module->Device3D();
    if (!device) return 1;
    module->Resources()->UseResource(meshData_);
    device->SelectLights(GetPosition());
    if (module->Graphic()) module->Graphic()->ResetTextures();
    for (std::size_t i = 0; i < meshData_->subsets.size(); ++i) {
        const VL3DSubset& s = meshData_->subsets[i];
        if (!s.hasShadowVolume || !s.shadowIndexBuffer) continue;
        const VLMatrix4 world = SubsetWorld(s);
        if (s.softwareProcessing) {
            const std::vector<u8>& shadow = cpuShadowVertices_[i];
            device->SetTransform(VL_TRANSFORM_WORLD, &world.m);
            // The transform is set even when the CPU shadow copy is empty; nothing is drawn then.
            if (!shadow.empty())
                device->DrawShadowVolume(s.shadowIndexBuffer, shadow.data(), s.shadowVertexCount, s.shadowStride);
            continue;
        }
        if (s.weightCount > 0 && skinnable_[i]) {
            SetBonePalette(s, world);
        } else {
            VLMatrix4 node;
            MultiplyMatrix(world, node, s.nodeMatrix);
            device->SetTransform(VL_TRANSFORM_WORLD, &node.m);
        }
        if (s.shadowVertexBuffer) device->DrawShadowVolumeBuffer(s.shadowIndexBuffer, s.shadowVertexBuffer);
        else if (!meshData_->payload.empty())
            device->DrawShadowVolume(s.shadowIndexBuffer, meshData_->payload.data() + s.shadowVertexOffset,
                                     s.shadowVertexCount, s.shadowStride);
    }
    return 0;
}

} // namespace vlx
