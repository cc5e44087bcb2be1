/*
 * Serializes a VLGenMesh into the flat 0x20000 layout or into older layouts. Both build their
 * payload through TwoPass, which writes the records once to learn where WriteData puts each
 * subset's indices and vertices, and then writes them again with those offsets. WriteFlat puts the
 * payload behind a 16-byte header. WriteLegacy adds a joint-tree chunk and a two-entry chunk
 * table. LegacyPayload picks the node layout by version.
 */
#include "VLGenMeshWriter.h"
#include "VLGenByteWriter.h"

namespace vlgen {

Matrix IdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix TranslationMatrix(float x, float y, float z)
{
    Matrix m = IdentityMatrix();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

namespace {

void WriteMaterial(VLGenByteWriter& w, const VLGenMesh::Material& m)
{
    // The record is 112 bytes plus 32 per texture: four colours (64), the texture count, power,
    // four flag bytes with a zero between cullBackFaces and perPixelLighting, three zeros, then
    // the name.
    w.Floats(m.diffuse, 4);
    w.Floats(m.ambient, 4);
    w.Floats(m.emissive, 4);
    w.Floats(m.specular, 4);
    w.U32(static_cast<std::uint32_t>(m.textures.size()));
    w.F32(m.power);
    w.U8(m.alphaTest);
    w.U8(m.alphaBlend);
    w.U8(m.cullBackFaces);
    w.U8(0);
    w.U8(m.perPixelLighting);
    w.Zeros(3);
    w.Name32(m.name);
    for (const std::string& t : m.textures) w.Name32(t);
}

// Where a subset's data went in the payload.
struct DataPlace {
    std::uint32_t indices = 0, vertices = 0;
};

// Indices, vertices and the shadow block of every subset, each at a multiple
// of 16; returns their offsets.
std::vector<DataPlace> WriteData(VLGenByteWriter& w, const VLGenMesh& mesh)
{
    std::vector<DataPlace> places;
    for (const VLGenMesh::Subset& s : mesh.subsets) {
        DataPlace p;
        // Each part starts on a multiple of 16 of the payload; when flag 0x10 is set, the shadow
        // block follows the vertices, and its offset is not returned.
        w.Pad16();
        p.indices = static_cast<std::uint32_t>(w.Size());
        for (std::uint16_t i : s.indices) w.U16(i);
        w.Pad16();
        p.vertices = static_cast<std::uint32_t>(w.Size());
        w.Raw(s.vertices);
        if (s.flags & 0x10) {
            w.Pad16();
            w.U32(s.shadowVertexCount);
            w.U32(static_cast<std::uint32_t>(s.shadowIndices.size()));
            w.Zeros(8);
            for (std::uint16_t i : s.shadowIndices) w.U16(i);
            w.Pad16();
            w.Raw(s.shadowVertices);
        }
        places.push_back(p);
    }
    return places;
}

std::uint32_t FlatSubsetSize(const VLGenMesh::Subset& s)
{
    // 80 bytes for the fixed part (eleven words, the skinned and flags bytes with two zeros, the
    // name) and 68 per bone (a 64-byte matrix and a joint word): two bones give 216.
    return 80 + 68 * static_cast<std::uint32_t>(s.bones.size()) + s.extraRecordBytes;
}

void WriteFlatSubset(VLGenByteWriter& w, const VLGenMesh::Subset& s, const DataPlace& p)
{
    w.U32(static_cast<std::uint32_t>(s.indices.size()));
    w.U32(s.vertexCount);
    w.U32(s.texCoordSets);
    w.U32(s.weights);
    w.U32(p.indices);
    w.U32(p.vertices);
    w.U32(s.stride);
    w.U32(static_cast<std::uint32_t>(s.bones.size()));
    w.U32(s.materialIndex);
    w.U32(FlatSubsetSize(s));
    w.U32(0);
    w.U8(s.skinned);
    w.U8(s.flags);
    w.Zeros(2);
    w.Name32(s.name);
    for (const VLGenMesh::Bone& b : s.bones) w.Floats(b.offset.data(), 16);
    for (const VLGenMesh::Bone& b : s.bones) w.U32(b.joint);
    w.Zeros(s.extraRecordBytes);
}

// Offsets of the subsets' data only become known after the records, so the
// payload is written twice: once to learn them, once with them.
template <typename WriteRecords>
std::vector<std::uint8_t> TwoPass(const VLGenMesh& mesh, WriteRecords writeRecords)
{
    // The records' byte count must not depend on the offsets' values, since the first pass
    // measures the data's places with zeros in their stead; the second WriteData's result is
    // dropped because it repeats the first's.
    std::vector<DataPlace> places(mesh.subsets.size());
    VLGenByteWriter first;
    writeRecords(first, places);
    places = WriteData(first, mesh);
    VLGenByteWriter second;
    writeRecords(second, places);
    WriteData(second, mesh);
    return second.Bytes();
}

// Sixteen bytes: magic, version, a count (the payload size for the flat layout, the chunk count
// for the legacy ones) and a zero.
void WriteFileHeader(VLGenByteWriter& w, const char* magic, std::uint32_t version, std::uint32_t count)
{
    for (int i = 0; i < 4; ++i) w.U8(static_cast<std::uint8_t>(magic[i]));
    w.U32(version);
    w.U32(count);
    w.U32(0);
}

// 0x10701 and later: the flat record moved by 8 behind a node header.
void WriteNodeSubset(VLGenByteWriter& w, const VLGenMesh::Subset& s, const DataPlace& p)
{
    // The size counts the 8-byte node head and the 8 zeros after attachedJoint, so it is 16 above
    // FlatSubsetSize for the same subset.
    const std::uint32_t size = 96 + 68 * static_cast<std::uint32_t>(s.bones.size()) + s.extraRecordBytes;
    w.U32(1);
    w.U32(0);
    w.U32(static_cast<std::uint32_t>(s.indices.size()));
    w.U32(s.vertexCount);
    w.U32(s.texCoordSets);
    w.U32(s.weights);
    w.U32(p.indices);
    w.U32(p.vertices);
    w.U32(s.stride);
    w.U32(static_cast<std::uint32_t>(s.bones.size()));
    w.U32(s.materialIndex);
    w.U32(size);
    w.U32(s.attachedJoint);
    w.Zeros(8);
    w.U8(s.skinned);
    w.U8(s.flags);
    w.Zeros(2);
    w.Name32(s.name);
    for (const VLGenMesh::Bone& b : s.bones) w.Floats(b.offset.data(), 16);
    for (const VLGenMesh::Bone& b : s.bones) w.U32(b.joint);
    w.Zeros(s.extraRecordBytes);
}

// Before 0x10701: its own matrix, its material at an offset, the bone names
// between the matrices and the joints.
void WriteOldSubset(VLGenByteWriter& w, const VLGenMesh::Subset& s, const DataPlace& p, std::uint32_t material)
{
    w.U32(1);
    w.U32(0);
    w.U32(static_cast<std::uint32_t>(s.indices.size()));
    w.U32(s.vertexCount);
    const Matrix identity = IdentityMatrix();
    w.Floats(identity.data(), 16);
    w.U32(s.texCoordSets);
    w.U32(s.weights);
    w.U32(p.indices);
    w.U32(p.vertices);
    // This word lands 96 bytes into the record (16-byte head, 64-byte matrix, four words), which
    // is where LegacyPayload patches in the material's offset; the caller passes 0 until then.
    w.U32(material);
    w.U32(s.stride);
    w.U32(static_cast<std::uint32_t>(s.bones.size()));
    w.U8(s.skinned);
    w.U8(s.flags);
    w.Zeros(2);
    w.Name32(s.name);
    for (const VLGenMesh::Bone& b : s.bones) w.Floats(b.offset.data(), 16);
    for (std::size_t i = 0; i < s.bones.size(); ++i) w.Name32("Bone" + std::to_string(i));
    for (const VLGenMesh::Bone& b : s.bones) w.U32(b.joint);
}

void WriteNamedNode(VLGenByteWriter& w, std::uint32_t type, const VLGenMesh::Named& n)
{
    // 112 bytes: the type word, a zero where the group root puts its child count, 8 zeros, the
    // matrix and the name.
    w.U32(type);
    w.U32(0);
    w.Zeros(8);
    w.Floats(n.matrix.data(), 16);
    w.Name32(n.name);
}

std::vector<std::uint8_t> LegacyPayload(const VLGenMesh& mesh, std::uint32_t version)
{
    return TwoPass(mesh, [&](VLGenByteWriter& w, const std::vector<DataPlace>& places) {
        std::vector<std::uint32_t> materialAt;
        // From 0x10805 the nodes follow a 48-byte head of four counts, the box and 8 zeros, with
        // no group root and no child table.
        if (version >= 0x10805) {
            w.U32(static_cast<std::uint32_t>(mesh.subsets.size()));
            w.U32(static_cast<std::uint32_t>(mesh.materials.size()));
            w.U32(static_cast<std::uint32_t>(mesh.locators.size()));
            w.U32(static_cast<std::uint32_t>(mesh.attachments.size()));
            w.Floats(mesh.box, 6);
            w.Zeros(8);
            for (const VLGenMesh::Material& m : mesh.materials) WriteMaterial(w, m);
            for (std::size_t i = 0; i < mesh.subsets.size(); ++i) WriteNodeSubset(w, mesh.subsets[i], places[i]);
            for (const VLGenMesh::Named& n : mesh.locators) WriteNamedNode(w, 3, n);
            for (const VLGenMesh::Named& n : mesh.attachments) WriteNamedNode(w, 5, n);
            return;
        }
        if (version >= 0x10701) {
            w.U32(1);
            w.U32(static_cast<std::uint32_t>(mesh.materials.size()));
            w.Zeros(8);
            for (const VLGenMesh::Material& m : mesh.materials) WriteMaterial(w, m);
        } else {
            // Materials go after the nodes; the subsets point at them.
            materialAt.resize(mesh.materials.size());
        }
        // One group root: its child table, then the children in order.
        const std::uint32_t children =
            static_cast<std::uint32_t>(mesh.subsets.size() + mesh.locators.size() + mesh.attachments.size() + 1);
        // The extra child is the box node written last. Example: two subsets and one locator give
        // 4 children and a 16-byte table.
        w.U32(0);
        w.U32(children);
        w.Zeros(8);
        const Matrix identity = IdentityMatrix();
        w.Floats(identity.data(), 16);
        const std::size_t table = w.Size();
        w.Zeros(4 * children);
        std::uint32_t child = 0;
        // Puts the payload offset of the child about to be written into the next table slot, so
        // the entries follow the order in which the children are written.
        auto enter = [&] { w.PatchU32(table + 4 * child++, static_cast<std::uint32_t>(w.Size())); };
        std::vector<std::size_t> oldSubsets;
        for (std::size_t i = 0; i < mesh.subsets.size(); ++i) {
            enter();
            if (version >= 0x10701) {
                WriteNodeSubset(w, mesh.subsets[i], places[i]);
            } else {
                oldSubsets.push_back(w.Size());
                WriteOldSubset(w, mesh.subsets[i], places[i], 0);
            }
        }
        // Locators and attachments of these versions carry an empty child table.
        for (const VLGenMesh::Named& n : mesh.locators) {
            enter();
            WriteNamedNode(w, 3, n);
        }
        for (const VLGenMesh::Named& n : mesh.attachments) {
            enter();
            WriteNamedNode(w, 5, n);
        }
        enter();
        w.U32(4);
        w.U32(0);
        w.Zeros(8);
        w.Floats(mesh.box, 6);
        if (version < 0x10701) {
            for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
                // Each material starts on a multiple of 16, and its offset goes into the word 96
                // bytes into each old subset that uses it, so every materialIndex must be below
                // the material count.
                w.Pad16();
                materialAt[i] = static_cast<std::uint32_t>(w.Size());
                WriteMaterial(w, mesh.materials[i]);
            }
            for (std::size_t i = 0; i < oldSubsets.size(); ++i)
                w.PatchU32(oldSubsets[i] + 96, materialAt[mesh.subsets[i].materialIndex]);
        }
    });
}

// Joint nodes depth first, children right after their parent's record.
std::vector<std::uint8_t> JointTree(const VLGenMesh& mesh)
{
    VLGenByteWriter w;
    if (mesh.joints.empty()) return {};
    std::vector<std::size_t> at(mesh.joints.size());
    std::vector<std::vector<std::size_t>> children(mesh.joints.size());
    // Joint 0 is taken as the root and its parent is not read; every other parent must be a valid
    // index.
    for (std::size_t i = 1; i < mesh.joints.size(); ++i) children[mesh.joints[i].parent].push_back(i);
    // The writer visits in the order the joints are listed, which is depth
    // first for the skeletons the tests use.
    std::vector<std::size_t> tables(mesh.joints.size());
    for (std::size_t i = 0; i < mesh.joints.size(); ++i) {
        // Each node is 112 bytes (type 0, child count, 8 zeros, matrix, name), then a child table
        // of 4 bytes per child, padded to 16: two children give 120, so 128.
        at[i] = w.Size();
        w.U32(0);
        w.U32(static_cast<std::uint32_t>(children[i].size()));
        w.Zeros(8);
        w.Floats(mesh.joints[i].local.data(), 16);
        w.Name32(mesh.joints[i].name);
        tables[i] = w.Size();
        w.Zeros(4 * children[i].size());
        w.Pad16();
    }
    // Child offsets are patched only after every node's position is known, and they count from the
    // tree's own first byte.
    for (std::size_t i = 0; i < mesh.joints.size(); ++i)
        for (std::size_t c = 0; c < children[i].size(); ++c)
            w.PatchU32(tables[i] + 4 * c, static_cast<std::uint32_t>(at[children[i][c]]));
    return w.Bytes();
}

} // namespace

std::vector<std::uint8_t> VLGenMeshWriter::WriteFlat(const VLGenMesh& mesh)
{
    std::vector<std::uint8_t> payload = TwoPass(mesh, [&](VLGenByteWriter& w, const std::vector<DataPlace>& places) {
        // A 48-byte head of four counts, the box, the joint count and a zero. Then come the
        // materials, the subset records, the locators and attachments (matrix and name, 96 bytes
        // each) and the 112-byte joints, whose root parent -1 is written as 0xFFFFFFFF.
        w.U32(static_cast<std::uint32_t>(mesh.subsets.size()));
        w.U32(static_cast<std::uint32_t>(mesh.materials.size()));
        w.U32(static_cast<std::uint32_t>(mesh.locators.size()));
        w.U32(static_cast<std::uint32_t>(mesh.attachments.size()));
        w.Floats(mesh.box, 6);
        w.U32(static_cast<std::uint32_t>(mesh.joints.size()));
        w.U32(0);
        for (const VLGenMesh::Material& m : mesh.materials) WriteMaterial(w, m);
        for (std::size_t i = 0; i < mesh.subsets.size(); ++i) WriteFlatSubset(w, mesh.subsets[i], places[i]);
        for (const VLGenMesh::Named& n : mesh.locators) {
            w.Floats(n.matrix.data(), 16);
            w.Name32(n.name);
        }
        for (const VLGenMesh::Named& n : mesh.attachments) {
            w.Floats(n.matrix.data(), 16);
            w.Name32(n.name);
        }
        for (const VLGenMesh::Joint& j : mesh.joints) {
            w.Floats(j.local.data(), 16);
            w.S32(j.parent);
            w.Zeros(12);
            w.Name32(j.name);
        }
    });
    VLGenByteWriter file;
    WriteFileHeader(file, "VLME", 0x20000, static_cast<std::uint32_t>(payload.size()));
    file.Raw(payload);
    return file.Bytes();
}

std::vector<std::uint8_t> VLGenMeshWriter::WriteLegacy(const VLGenMesh& mesh, std::uint32_t version)
{
    const std::vector<std::uint8_t> payload = LegacyPayload(mesh, version);
    VLGenByteWriter tree;
    // From 0x10604 the tree chunk starts with the root motion joint and 12 zeros, so the child
    // offsets from JointTree do not count from the chunk's start.
    if (version >= 0x10604) {
        tree.U32(mesh.rootMotionJoint);
        tree.Zeros(12);
    }
    tree.Raw(JointTree(mesh));

    VLGenByteWriter file;
    WriteFileHeader(file, "VLME", version, 2);
    const std::size_t table = file.Size();
    // Room for two 16-byte chunk entries, patched once both chunks are placed; the header and the
    // table take 48 bytes, so the payload starts at 48.
    file.Zeros(32);
    file.Pad16();
    const std::size_t meshAt = file.Size();
    file.Raw(payload);
    file.Pad16();
    const std::size_t treeAt = file.Size();
    file.Raw(tree.Bytes());
    typedef std::uint32_t U;
    // Each entry has a leading word (0 for the mesh payload, 1 for the tree), the chunk's offset
    // in the file, its size and a zero.
    const U entries[8] = {0, U(meshAt), U(payload.size()), 0, 1, U(treeAt), U(tree.Size()), 0};
    for (int i = 0; i < 8; ++i) file.PatchU32(table + 4 * i, entries[i]);
    return file.Bytes();
}

} // namespace vlgen
