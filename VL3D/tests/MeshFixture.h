/*
 * Tests get a fresh 3D module built over a fake core, with providers that record what the module
 * does. MeshFixture::Start registers the memory files, log, properties, CPU, RecordingDevice,
 * TextureGraphic and serializer with the core. It then steps the resource manager and the module
 * through their init phases in a fixed interleaving and asks the module for its IVL3D factory.
 * Stop releases the test's meshes before releasing the resource manager and closing the module.
 * RecordingDevice copies the current render states, world matrix and bone palette into a record at
 * each draw. Its vertex buffers, declarations and index buffers move a shared live counter, so a
 * test can see what is still held.
 */
#pragma once
// The 3D module made through its exports over the host's resource manager,
// a memory file system holding generated files, and a device that records
// what the meshes draw: render states, world matrices, bone palettes, the
// vertices handed over from memory and the index lists it was given.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "VL3DInterface.h"
#include "VLGenByteWriter.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "files/VLSerialize.h"
#include "resources/VLResources.h"
#include "tests/support/FakeCore.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProperties.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLCPU.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLVertexBuffer.h"
#include "vlx/IVLVertexDeclaration.h"
#include "vlx/VLCPUInfo.h"
#include "vlx/VLModuleCreateInfo.h"

// These are the module's C exports. Start creates the module through the first, and Stop closes it
// through the second.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace vl3dtest {

using namespace vlx;

// The sample cube without its skeleton: no joints, bones or weights.
inline vlgen::VLGenMesh StaticCube()
{
    // Each 52-byte vertex is cut to its first 36 bytes, which drops the 16 bytes of weights and
    // bone bytes. The stride, weights, bones and joints are changed to match.
    vlgen::VLGenMesh mesh = vlgen::VLGenSamples::SkinnedCube();
    vlgen::VLGenMesh::Subset& s = mesh.subsets[0];
    std::vector<u8> vertices;
    for (u32 v = 0; v < s.vertexCount; ++v)
        vertices.insert(vertices.end(), s.vertices.begin() + v * 52, s.vertices.begin() + v * 52 + 36);
    s.vertices = vertices;
    s.stride = 36;
    s.weights = 0;
    s.skinned = 0;
    s.bones.clear();
    mesh.joints.clear();
    return mesh;
}

// A counted object of the device or the graphic manager that keeps its bytes.
template <class Face>
class Counted : public Face {
public:
    // Construction raises *live and destruction lowers it. Every Counted sharing that counter
    // therefore adds up to the objects not yet deleted.
    explicit Counted(int* live) : live_(live) { ++*live_; }
    virtual ~Counted() { --*live_; }
    // No interface is ever answered, so callers get only the face they were handed.
    int QueryInterface(const u64*, void** out) override
    {
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    int AddRef() override { return ++count; }
    // The count starts at 1. The release that takes it to 0 deletes the object, so the pointer
    // must not be used afterwards.
    int Release() override
    {
        if (--count > 0) return count;
        delete this;
        return 0;
    }
    int count = 1;
    // For vertex buffers, FillVertexBuffer writes these bytes and DrawIndexed copies them into the
    // draw record.
    std::vector<u8> bytes;

private:
    int* live_;
};

class RecordingDevice : public vlxtest::RecordingGraphicDevice {
public:
    // This is a snapshot of one indexed draw, with the states, world matrix and palette that were
    // current when the call came.
    struct Draw {
        bool fromMemory = false;        // DrawIndexedTemp
        std::vector<u8> vertices;       // from memory, or the vertex buffer's bytes
        unsigned stride = 0;
        std::vector<u16> indices;
        VLRenderStates states;
        VLMatrix4 world;
        std::vector<VLMatrix4> bones;   // the palette at the draw
    };
    std::vector<Draw> draws;
    // Each line holds the six floats of its two end points, and its colour is stored at the same
    // position in lineColours.
    std::vector<std::array<float, 6>> lines;
    std::vector<u32> lineColours;
    // Both shadow-volume calls are only counted, and their contents are not kept.
    int shadowDraws = 0;
    // This counts the vertex buffers, declarations and index buffers not yet deleted. Index
    // buffers are counted by hand because they are not Counted objects.
    int live = 0;
    // Triangles drawn from memory in 36-byte vertices (decals, mirrors).
    struct UserDraw {
        std::vector<u16> indices;
        std::vector<VLVertex> vertices;
        unsigned stride = 0;
        VLRenderStates states;
        VLMatrix4 world;
    };
    std::vector<UserDraw> userDraws;

    // The indices are always copied. Vertices are copied only when the stride equals
    // sizeof(VLVertex), so any other stride leaves the vertices empty with only the stride
    // recorded.
    int DrawIndexedUser(const u16* indices, unsigned indexCount, const void* vertices, unsigned vertexCount,
                        unsigned stride) override
    {
        UserDraw d;
        d.indices.assign(indices, indices + indexCount);
        d.stride = stride;
        if (stride == sizeof(VLVertex)) {
            d.vertices.resize(vertexCount);
            std::memcpy(d.vertices.data(), vertices, std::size_t(vertexCount) * stride);
        }
        d.states = states_;
        d.world = world_;
        userDraws.push_back(std::move(d));
        return 0;
    }

    int SetTransform(int kind, const VLFloat16* m) override
    {
        // Only transform kind 2 is kept, as the world matrix that later draws record. Other kinds
        // are accepted and dropped.
        if (kind == 2) std::memcpy(world_.m, *m, sizeof world_.m);
        return 0;
    }
    int SetBoneMatrices(const VLFloat16* m, unsigned count) override
    {
        // The whole palette is replaced, so a draw records the last palette set before it,
        // whatever its length.
        bones_.assign(reinterpret_cast<const VLMatrix4*>(m), reinterpret_cast<const VLMatrix4*>(m) + count);
        return 0;
    }
    int SetRenderStates(const VLRenderStates* states) override
    {
        states_ = *states;
        return 0;
    }
    int DrawLine3D(const VLFloat6* fromTo, u32 colour, int) override
    {
        std::array<float, 6> line;
        std::memcpy(line.data(), *fromTo, sizeof line);
        lines.push_back(line);
        lineColours.push_back(colour);
        return 0;
    }
    int DrawShadowVolume(VLIndexBuffer*, const void*, unsigned, unsigned) override
    {
        ++shadowDraws;
        return 0;
    }
    int DrawShadowVolumeBuffer(VLIndexBuffer*, IVLVertexBuffer*) override
    {
        ++shadowDraws;
        return 0;
    }
    // This copies count x stride bytes from memory at the call, so the record does not depend on
    // the caller's buffer afterwards.
    int DrawIndexedTemp(VLIndexBuffer* ib, const void* vertices, unsigned count, unsigned stride,
                        IVLVertexDeclaration*) override
    {
        Draw d = Record(ib);
        d.fromMemory = true;
        d.stride = stride;
        d.vertices.assign(static_cast<const u8*>(vertices), static_cast<const u8*>(vertices) + count * stride);
        draws.push_back(d);
        return 0;
    }
    // The buffer must be one made by CreateVertexBuffer here, both for the cast and for the stride
    // registered with it.
    int DrawIndexed(VLIndexBuffer* ib, IVLVertexBuffer* vb, IVLVertexDeclaration*) override
    {
        Draw d = Record(ib);
        d.vertices = static_cast<Counted<IVLVertexBuffer>*>(vb)->bytes;
        d.stride = strides_[vb];
        draws.push_back(d);
        return 0;
    }
    // The buffer starts as count x stride zero bytes, and its stride is remembered for
    // DrawIndexed.
    int CreateVertexBuffer(int, unsigned count, unsigned stride, const VLVertexFormat*, IVLVertexBuffer** out) override
    {
        auto* vb = new Counted<IVLVertexBuffer>(&live);
        vb->bytes.assign(std::size_t(count) * stride, 0);
        strides_[vb] = stride;
        *out = vb;
        return 0;
    }
    // The stride entry is dropped before Release, since Release may delete the buffer.
    int ReleaseVertexBuffer(IVLVertexBuffer* vb) override
    {
        strides_.erase(vb);
        vb->Release();
        return 0;
    }
    int FillVertexBuffer(const void* source, unsigned count, unsigned stride, IVLVertexBuffer* vb) override
    {
        std::memcpy(static_cast<Counted<IVLVertexBuffer>*>(vb)->bytes.data(), source, std::size_t(count) * stride);
        return 0;
    }
    // Index buffers are plain VLIndexBuffer values. Their contents live in indices_ under the
    // buffer's address until FillIndexBuffer sets them.
    int CreateIndexBuffer(int, unsigned count, VLIndexBuffer** out) override
    {
        *out = new VLIndexBuffer{count, nullptr};
        ++live;
        return 0;
    }
    int ReleaseIndexBuffer(VLIndexBuffer* ib) override
    {
        // The entry is erased before delete, so a later buffer at the same address does not
        // inherit old indices.
        indices_.erase(ib);
        delete ib;
        --live;
        return 0;
    }
    int FillIndexBuffer(const u16* source, unsigned count, VLIndexBuffer* ib) override
    {
        indices_[ib].assign(source, source + count);
        return 0;
    }
    int CreateVertexDeclaration(const VLVertexFormat*, IVLVertexDeclaration** out) override
    {
        *out = new Counted<IVLVertexDeclaration>(&live);
        return 0;
    }

private:
    // operator[] gives an empty index list for a buffer that was never filled, and the draw then
    // records no indices.
    Draw Record(VLIndexBuffer* ib)
    {
        Draw d;
        d.indices = indices_[ib];
        d.states = states_;
        d.world = world_;
        d.bones = bones_;
        return d;
    }

    // This is the current device state. The setters change it, and every draw record copies it.
    VLRenderStates states_;
    VLMatrix4 world_;
    std::vector<VLMatrix4> bones_;
    std::map<VLIndexBuffer*, std::vector<u16>> indices_;
    std::map<IVLVertexBuffer*, unsigned> strides_;
};

// A texture of the graphic manager that knows its path.
class PathTexture : public Counted<IVLResourceTexture> {
public:
    // The texture keeps the path it was loaded from. GetData hands out the address of that string.
    PathTexture(const std::string& path, int* live) : Counted<IVLResourceTexture>(live), path(path) {}
    int Unload() override { return 0; }
    int GetIndex() override { return -1; }
    int SetIndex(int) override { return 0; }
    int GetType() override { return VL_RESOURCE_VIDEO; }
    bool IsManaged() override { return false; }
    void* GetData() override { return &path; }
    int Restore() override { return 0; }
    bool TakeRestoredFlag() override { return false; }
    IVLTexture* GetTexture() override { return nullptr; }
    const VLRect* GetRegion() override { return nullptr; }
    bool HasAlpha() override { return false; }
    s32 GetHitDataMode() override { return VL_HIT_DATA_NONE; }
    int GetHitData(const u8** data, s32* rowLength) override
    {
        *data = nullptr;
        *rowLength = 0;
        return 0;
    }
    const VLTextureDesc* GetDesc() override { return &desc_; }
    int Clear() override { return 1; }

    std::string path;

private:
    VLTextureDesc desc_;
};

// The graphic manager's texture loading and stages; paths holding "missing"
// fail to load.
class TextureGraphic : public IVLGraphic {
public:
    int live = 0;
    // Each ResetTextures pushes a copy of the stages set since the previous reset and then clears
    // them.
    std::vector<std::vector<std::string>> bound;  // the stages at each ResetTextures

    int QueryInterface(const u64* id, void** out) override
    {
        if (AnswerInterface<IVLGraphic>(id, out, this)) return 0;
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    int CreateTexture(const int*, bool, bool, IVLResourceTexture** out) override
    {
        *out = nullptr;
        return 1;
    }
    int LoadTexture(const char* path, IVLResourceNotifier*, IVLResourceTexture** out, bool) override
    {
        // A path containing "missing" fails with 1 and leaves out unset.
        if (std::string(path).find("missing") != std::string::npos) return 1;
        *out = new PathTexture(path, &live);
        return 0;
    }
    int LoadTextureSized(const char*, IVLResourceNotifier*, IVLResourceTexture** out, int, int, bool, bool) override
    {
        *out = nullptr;
        return 1;
    }
    int SetTexture(int stage, IVLResourceTexture* texture) override
    {
        // The stage list grows to fit, and skipped stages hold empty strings. A null texture is
        // recorded as "(null)".
        if (stages_.size() <= std::size_t(stage)) stages_.resize(std::size_t(stage) + 1);
        // The cast assumes the texture came from LoadTexture here.
        stages_[stage] = texture ? static_cast<PathTexture*>(texture)->path : std::string("(null)");
        return 0;
    }
    int ResetTextures() override
    {
        bound.push_back(stages_);
        stages_.clear();
        return 0;
    }
    int SetScale2D(const float*) override { return 0; }
    const float* GetScale2D() override { return scale_; }
    const int* GetOffset2D() override { return offset_; }
    int SetOffset2D(const int*) override { return 0; }
    int SetRenderTarget(IVLResourceTexture*) override { return 0; }
    int ClearTextureCache() override { return 0; }

private:
    std::vector<std::string> stages_;
    float scale_[2] = {1, 1};
    int offset_[2] = {0, 0};
};

class Cpu : public IVLCPU {
public:
    bool sse = false;
    int QueryInterface(const u64* id, void** out) override
    {
        if (AnswerInterface<IVLCPU>(id, out, this)) return 0;
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    // The three flags after the first field all follow sse, so one switch turns them on or off
    // together.
    int GetCPUInfo(VLCPUInfo* out) override
    {
        *out = VLCPUInfo{1, sse, sse, sse};
        return 0;
    }
};

// The memory file system stores file bytes as a string.
inline std::string Text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// Fresh module per test; files go in under lower-case names, as the resource
// manager asks for them.
class MeshFixture : public ::testing::Test {
protected:
    // Every test starts with all three caps and no SSE. Tests that need otherwise call Restart.
    void SetUp() override { Start(VL_CAPS_STENCIL_SHADOWS | VL_CAPS_HW_SKINNING | VL_CAPS_ALWAYS, false); }
    void TearDown() override { Stop(); }

    // The order is fixed. Resource phases 0 and 1 run before the module exists, and after the
    // module and resources join the core, the phases go module 1, resources 2, module 2. The
    // factory is asked for last.
    void Start(int caps, bool sse)
    {
        device.caps = caps;
        cpu.sse = sse;
        core = std::make_unique<vlxtest::FakeCore>();
        resources = std::make_unique<VLResources>();
        for (IVLUnknown* provider : std::initializer_list<IVLUnknown*>{&files, &log, &properties, &cpu, &device,
                                                                      &graphic, &serialize})
            core->Add(provider);
        resources->Init(0);
        resources->Init(1);
        info.core = core.get();
        module = DllCreateModule(&info);
        core->Add(module);
        core->Add(resources.get());
        module->Init(1);
        resources->Init(2);
        module->Init(2);
        factory = QueryInterfaceT<IVL3D>(module);
    }
    void Stop()
    {
        // Meshes are released before the resource manager and the module go away, and the list is
        // cleared so that a later Stop cannot release them again.
        for (IVLMesh* mesh : meshes) mesh->Release();
        meshes.clear();
        resources->Release(3);
        DllCloseModule();
        // The resource manager and core are destroyed only after the module is closed. The
        // providers are fixture members and outlive both.
        resources.reset();
        core.reset();
    }
    // This lets a test change the caps or SSE partway through. Meshes made before the call are
    // released with the old module.
    void Restart(int caps, bool sse)
    {
        Stop();
        Start(caps, sse);
    }

    // The path is used as given, so callers pass the lower-case name the resource manager will ask
    // for.
    void Put(const std::string& path, const std::vector<u8>& bytes) { files.files[path] = Text(bytes); }
    void PutCube() { Put("cube.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::SkinnedCube())); }
    void PutAnimation(const std::string& path, const vlgen::VLGenAnimation& a)
    {
        // Animations are written at 0x20000 and blendshapes at 0x10000.
        Put(path, vlgen::VLGenAnimationWriter::Write(a, 0x20000));
    }
    void PutBlendshape(const std::string& path, const vlgen::VLGenBlendshape& b)
    {
        Put(path, vlgen::VLGenBlendshapeWriter::Write(b, 0x10000));
    }

    // A mesh the fixture releases at the end.
    IVLMesh* Make(const std::string& path, u32 flags = 0)
    {
        // A failed create is only an EXPECT, so the test goes on. A null mesh is returned and not
        // queued for release.
        IVLMesh* mesh = nullptr;
        EXPECT_EQ(factory->CreateMesh(path, &mesh, flags), 0) << path;
        if (mesh) meshes.push_back(mesh);
        return mesh;
    }

    RecordingDevice device;
    TextureGraphic graphic;
    Cpu cpu;
    vlxtest::MemoryFileSystem files;
    vlxtest::RecordingLog log;
    vlxtest::RecordingProperties properties;
    VLSerialize serialize;
    std::unique_ptr<vlxtest::FakeCore> core;
    std::unique_ptr<VLResources> resources;
    // The create info is zeroed, and Start sets only its core.
    VLModuleCreateInfo info{};
    IVLModuleExt* module = nullptr;
    IVL3D* factory = nullptr;
    std::vector<IVLMesh*> meshes;
};

// A stored vertex position of a mesh subset's vertex bytes.
inline VLVector3 PositionAt(const std::vector<u8>& vertices, unsigned stride, std::size_t index)
{
    // This reads the sizeof(VLVector3) bytes at the start of the given vertex. index must be below
    // the vertex count for the read to stay within the bytes.
    VLVector3 p;
    std::memcpy(&p, vertices.data() + index * stride, sizeof p);
    return p;
}

} // namespace vl3dtest
