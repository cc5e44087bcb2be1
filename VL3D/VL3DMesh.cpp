// The mesh object: loading, lifetime, node and bound queries, textures.
#include "VL3DMesh.h"
#include <cmath>
#include <cstring>
#include "VL3DBlendshapeProducer.h"
#include "VL3DInterface.h"
#include "VL3DMeshData.h"
#include "VL3DMeshProducer.h"
#include "VL3DText.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLSerialize.h"

namespace vlx {

namespace {

// Falls back to the whole path when the module or the serialize service is missing.
std::string FileTitle(const std::string& path)
{
    std::string title = path;
    if (VL3DInterface* module = VL3DInterface::Instance())
        if (IVLSerialize* serialize = QueryInterfaceT<IVLSerialize>(module->Core()))
            serialize->ExtractFileTitle(&title, path);
    return title;
}

// Gives nullptr when there is no graphic manager or the load fails; the mesh releases what this
// returns.
IVLResourceTexture* LoadTexture(const std::string& path)
{
    IVLResourceTexture* texture = nullptr;
    IVLGraphic* graphic = VL3DInterface::Instance()->Graphic();
    if (!graphic || graphic->LoadTexture(path.c_str(), nullptr, &texture, false) != 0) return nullptr;
    return texture;
}

} // namespace

// Starts in the same state that SetMaterialOverride(nullptr) leaves.
VL3DMesh::VL3DMesh() { materialOverride_.setFlags = 0; }

VL3DMesh::~VL3DMesh() { Clear(); }

int VL3DMesh::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    if (AnswerInterface<IVLMesh>(id, out, this)) return 0;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VL3DMesh::Release()
{
    // Returns the count that is left; the object is deleted when the count reaches zero.
    if (--references_ > 0) return references_;
    delete this;
    return 0;
}

void VL3DMesh::LogWarning(const std::string& text) const
{
    if (IVLLog* log = VL3DInterface::Instance()->Log()) log->Write(text.c_str(), VL_LOG_WARN, 0);
}

// Drops every reference the mesh holds (textures, replacements, animations, blendshapes, and the
// mesh data last) and empties the caches. The built flags go false, so indices, vertices and
// adjacency are built again on next use.
void VL3DMesh::Clear()
{
    for (auto& subset : subsetTextures_)
        for (VL3DSubsetTexture& t : subset)
            if (t.texture) t.texture->Release();
    subsetTextures_.clear();
    for (VL3DMeshTexture& t : meshTextures_)
        if (t.replacement) t.replacement->Release();
    meshTextures_.clear();
    for (VL3DMeshAnimation& a : animations_) a.data->Release();
    animations_.clear();
    for (VL3DMeshBlendshape& b : blendshapes_) b.data->Release();
    blendshapes_.clear();
    channels_.clear();
    blendshapeWeights_.clear();
    subsetDeltas_.clear();
    poseTransforms_.clear();
    poseMatrices_.clear();
    localBind_.clear();
    cpuVertices_.clear();
    cpuShadowVertices_.clear();
    skinnable_.clear();
    indices_.clear();
    worldVertices_.clear();
    adjacency_.clear();
    indicesBuilt_ = verticesBuilt_ = adjacencyBuilt_ = false;
    skeletonLines_.clear();
    rootTransform_ = VLTransform();
    if (meshData_) meshData_->Release();
    meshData_ = nullptr;
}

int VL3DMesh::Load(const std::string& meshFile, u32 flags)
{
    // Load starts from a clean mesh, so a second load keeps no textures, animations or overrides
    // of the first file.
    Clear();
    materialOverride_.setFlags = 0;
    illumination_ = 1.0f;
    debugFlags_ = 0;
    frozen_ = volumetricShadow_ = poseDirty_ = weightsDirty_ = false;

    // path_ is set before the lookup and stays set when the lookup fails.
    path_ = meshFile;
    VL3DMeshProducer* producer = VL3DMeshProducer::Instance();
    // The producer is shared, so the flag is set right before this mesh's request.
    producer->SetKeepGeometry((flags & VL_MESH_KEEP_GEOMETRY) != 0);
    IVLResource* resource = nullptr;
    const int result = VL3DInterface::Instance()->Resources()->GetResource(path_, producer, nullptr, &resource);
    // On failure the mesh is left empty and the resource manager's code is returned.
    if (result != 0) return result;
    meshData_ = static_cast<VL3DMeshData*>(resource);
    geometryReplacements_ = meshData_->replacements;
    // Vertices blended here keep the payload at load: without it, the cache
    // unloaded the data since another mesh read it (a device reset), and it
    // comes back before this mesh copies them.
    if (meshData_->payload.empty() && NeedsVertexCopies())
        VL3DInterface::Instance()->Resources()->UseResource(meshData_);

    const VL3DMeshData& d = *meshData_;
    const std::size_t subsets = d.subsets.size();
    subsetTextures_.resize(subsets);
    subsetDeltas_.resize(subsets);
    cpuVertices_.resize(subsets);
    cpuShadowVertices_.resize(subsets);
    skinnable_.resize(subsets);
    poseMatrices_.resize(d.joints.size());
    poseTransforms_.resize(d.joints.size());
    localBind_.resize(d.joints.size());
    // Pose matrices start at the bind pose, so joint queries made before any animation give the
    // bind transforms.
    for (std::size_t j = 0; j < d.joints.size(); ++j) {
        localBind_[j] = TransformFromMatrix(d.joints[j].local);
        poseMatrices_[j] = d.joints[j].worldBind;
        poseTransforms_[j] = TransformFromMatrix(poseMatrices_[j]);
    }
    for (std::size_t i = 0; i < subsets; ++i) {
        const VL3DSubset& s = d.subsets[i];
        // Worked out once at load and kept per subset.
        skinnable_[i] = SubsetIsSkinnable(s);
        // Only software-processed or morphable subsets get copies, and none are made while the
        // payload is unloaded. Copies come from the payload at the subset's offset: 100 vertices
        // of stride 32 copy 3,200 bytes.
        if ((!SubsetOnCpu(i) && !(s.flags & VL3D_SUBSET_MORPHABLE)) || d.payload.empty()) continue;
        const u8* vertices = d.payload.data() + s.vertexOffset;
        cpuVertices_[i].assign(vertices, vertices + std::size_t(s.vertexCount) * s.stride);
        // Shadow vertices are copied only for software-processed subsets that have a shadow
        // volume.
        if (s.softwareProcessing && s.hasShadowVolume) {
            const u8* shadow = d.payload.data() + s.shadowVertexOffset;
            cpuShadowVertices_[i].assign(shadow, shadow + std::size_t(s.shadowVertexCount) * s.shadowStride);
        }
    }

    volumetricShadow_ = (flags & VL_MESH_VOLUMETRIC_SHADOW) != 0;
    if (flags & VL_MESH_SOFTWARE_UPDATE_AT_LOAD) UpdateSoftwareVertices();
    // The joint box and the world sphere come last, so both reflect the data just loaded.
    ComputeJointBox();
    UpdateWorldSphere();
    return 0;
}

bool VL3DMesh::NeedsVertexCopies() const
{
    // True as soon as one subset is software processed or morphable.
    for (const VL3DSubset& s : meshData_->subsets)
        if (s.softwareProcessing || (s.flags & VL3D_SUBSET_MORPHABLE)) return true;
    return false;
}

// Bone bytes that point past the subset's palette would read outside it:
// such a subset is drawn as stored. The software blend of shadow vertices
// reads three weights and their bone bytes at fixed places.
bool VL3DMesh::SubsetIsSkinnable(const VL3DSubset& s) const
{
    if (!s.bonesValid) return false;
    // A shadow-volume subset blended in software with weights needs a shadow stride of at least
    // 40. With stride 32 it is drawn as stored, while the same subset with no weights stays
    // skinnable.
    return !(s.hasShadowVolume && s.softwareProcessing && s.weightCount > 0) || s.shadowStride >= 40;
}

bool VL3DMesh::HasSkeleton() { return meshData_ && !meshData_->joints.empty(); }

int VL3DMesh::GetJointTransform(VLTransform* out, int joint)
{
    // Gives the current pose, not the bind pose; returns 1 for a null out or an index out of
    // range.
    if (!out || joint < 0 || joint >= static_cast<int>(poseTransforms_.size())) return 1;
    *out = poseTransforms_[joint];
    return 0;
}

int VL3DMesh::GetJointBindTransform(VLTransform* out, int joint)
{
    // out is reset first, so a mesh without data answers 0 with the default transform.
    if (!out) return 1;
    *out = VLTransform();
    if (!meshData_) return 0;
    if (joint < 0 || joint >= static_cast<int>(meshData_->joints.size())) return 1;
    *out = TransformFromMatrix(meshData_->joints[joint].worldBind);
    return 0;
}

int VL3DMesh::FindJoint(const std::string& name)
{
    if (!meshData_) return -1;
    // The search runs from the last joint back, so among duplicate names the highest index wins.
    for (int j = static_cast<int>(meshData_->joints.size()) - 1; j >= 0; --j)
        if (meshData_->joints[j].name == name) return j;
    return -1;
}

int VL3DMesh::GetNodeTransform(const std::string& name, VLTransform* out)
{
    if (!meshData_ || !out) return 4;
    // Lookup order is locators, attachments, joints (by their bind matrices), then subset nodes.
    // The first name match wins, and 4 means no match or no data.
    for (const auto* list : {&meshData_->locators, &meshData_->attachments})
        for (const VL3DNamedMatrix& node : *list)
            if (node.name == name) {
                *out = TransformFromMatrix(node.matrix);
                return 0;
            }
    for (const VL3DJoint& joint : meshData_->joints)
        if (joint.name == name) {
            *out = TransformFromMatrix(joint.worldBind);
            return 0;
        }
    for (const VL3DSubset& subset : meshData_->subsets)
        if (subset.name == name) {
            *out = TransformFromMatrix(subset.nodeMatrix);
            return 0;
        }
    return 4;
}

void VL3DMesh::ComputeJointBox()
{
    // With no joints the previous box is kept.
    if (poseMatrices_.empty()) return;
    const float* t = &poseMatrices_[0].m[12];
    // The box starts at the first joint's translation (elements 12 to 14) and grows by each
    // joint's, so it covers joint positions only.
    jointBox_ = {t[0], t[1], t[2], t[0], t[1], t[2]};
    for (const VLMatrix4& m : poseMatrices_) ExpandBox(jointBox_, {m.m[12], m.m[13], m.m[14]});
}

// All eight corners go through the world matrix: a turned box formed from two
// corners would be too small, and picks against it would miss.
const VLBox* VL3DMesh::GetWorldBoundingBox()
{
    // Skeleton meshes use the joint box and others the stored box; a mesh with no data uses a unit
    // cube around its origin.
    VLBox box{-1, -1, -1, 1, 1, 1};
    if (HasSkeleton()) box = jointBox_;
    else if (meshData_) box = meshData_->box;
    const VLMatrix4& w = WorldMatrix();
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 0 of the corner picks x, bit 1 picks y and bit 2 picks z, so corner 5 is (maxX,
        // minY, maxZ).
        VLVector3 p{(corner & 1) ? box.maxX : box.minX, (corner & 2) ? box.maxY : box.minY,
                    (corner & 4) ? box.maxZ : box.minZ};
        TransformPoint(w, p);
        // The first corner seeds the box, so values from an earlier call never carry over.
        if (corner == 0) worldBox_ = {p.x, p.y, p.z, p.x, p.y, p.z};
        else ExpandBox(worldBox_, p);
    }
    return &worldBox_;
}

void VL3DMesh::UpdateWorldSphere()
{
    if (!meshData_) {
        // With no data the centre and the radius are both zero.
        std::memset(worldSphere_, 0, sizeof worldSphere_);
        return;
    }
    VLVector3 centre;
    const VLMatrix4& w = WorldMatrix();
    TransformPoint(w, meshData_->sphereCentre, centre);
    worldSphere_[0] = centre.x;
    worldSphere_[1] = centre.y;
    worldSphere_[2] = centre.z;
    // The radius is scaled by the length of the scale vector: a unit scale gives about 1.732, so
    // radius 2 becomes about 3.46.
    worldSphere_[3] = meshData_->sphereRadius * VectorLength(ScaleFromMatrix(w));
}

int VL3DMesh::LoadTextures()
{
    if (!meshData_) return 1;
    for (std::size_t i = 0; i < meshData_->subsets.size(); ++i) {
        // Each subset takes the texture names of its material, each stored as both name and path
        // together with its title.
        const VL3DMeshMaterial& material = meshData_->materials[meshData_->subsets[i].materialIndex];
        std::vector<VL3DSubsetTexture> loaded;
        for (const std::string& name : material.textures)
            loaded.push_back({name, name, FileTitle(name), LoadTexture(name)});
        // The old textures are released only after the new list is built.
        for (VL3DSubsetTexture& old : subsetTextures_[i])
            if (old.texture) old.texture->Release();
        subsetTextures_[i] = std::move(loaded);
    }
    return 0;
}

int VL3DMesh::ReleaseTextures()
{
    if (!meshData_) return 1;
    // Entries keep their names so the textures can be loaded again; only the references are
    // dropped.
    for (auto& subset : subsetTextures_)
        for (VL3DSubsetTexture& t : subset) {
            if (t.texture) t.texture->Release();
            t.texture = nullptr;
        }
    return 0;
}

int VL3DMesh::ReplaceTexture(const std::string& name, const std::string& newName)
{
    for (auto& subset : subsetTextures_)
        for (VL3DSubsetTexture& t : subset) {
            // Titles match without regard to case, and every matching entry is replaced, not just
            // the first.
            if (!EqualNoCase(t.title, name)) continue;
            // An empty newName reloads the entry's original name.
            const std::string path = newName.empty() ? t.name : newName;
            IVLResourceTexture* texture = LoadTexture(path);
            // A failed load returns 1 at once, and entries replaced before it keep their new
            // textures.
            if (!texture) return 1;
            if (t.texture) t.texture->Release();
            t.texture = texture;
            t.path = path;
        }
    for (VL3DMeshTexture& t : meshTextures_) {
        if (!EqualNoCase(t.title, name)) continue;
        // Mesh-wide entries load newName as given and keep the result as a replacement beside the
        // given texture.
        IVLResourceTexture* texture = LoadTexture(newName);
        if (!texture) return 1;
        if (t.replacement) t.replacement->Release();
        t.replacement = texture;
    }
    return 0;
}

int VL3DMesh::SetTextures(const std::vector<IVLResourceTexture*>* textures)
{
    // Only replacements are released here; given textures are not released by the mesh.
    for (VL3DMeshTexture& t : meshTextures_)
        if (t.replacement) t.replacement->Release();
    meshTextures_.clear();
    if (!textures) return 0;
    for (IVLResourceTexture* texture : *textures) {
        VL3DMeshTexture entry;
        entry.given = texture;
        if (texture)
            if (const auto* name = static_cast<const std::string*>(texture->GetData())) entry.title = FileTitle(*name);
        meshTextures_.push_back(entry);
    }
    return 0;
}

int VL3DMesh::SetMaterialOverride(const VLMaterial* material)
{
    // A null material zeroes only setFlags; the other fields keep their last values.
    if (material) materialOverride_ = *material;
    else materialOverride_.setFlags = 0;
    return 0;
}

int VL3DMesh::GetAnimationInfo(int index, VLAnimationInfo* out)
{
    if (!out || BadAnimation(index)) return 1;
    const VL3DAnimationData& a = *animations_[index].data;
    out->file = a.path;
    out->name = FileTitle(a.path);
    out->index = index;
    // The duration is frames over frames per second: 60 frames at 30 fps give 2 seconds.
    out->duration = float(a.length) / float(a.framesPerSecond);
    out->translation = a.rootTransform.translation;
    // The root rotation is returned as Euler angles, taken through a rotation matrix.
    out->rotation = MatrixToEuler(MatrixFromQuaternion(a.rootTransform.rotation));
    out->scale = a.rootTransform.scale;
    return 0;
}

} // namespace vlx
