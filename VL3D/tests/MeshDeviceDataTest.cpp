// What a mesh puts on the device at load and gives back: index buffers and
// declarations always, vertex buffers only for vertices the device draws as
// stored and only when it keeps buffers, the payload freed when nothing needs
// it any more.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include "VL3DMeshData.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "vlx/IVLVertexBuffer.h"
#include "vlx/IVLVertexDeclaration.h"

namespace {

using namespace vlx;
using vlgen::VLGenMesh;
using vlgen::VLGenMeshWriter;
using vlgen::VLGenSamples;

// With all three caps, the skinned cube's vertices go into a device vertex buffer and the payload
// is freed.
constexpr int kAllCaps = VL_CAPS_STENCIL_SHADOWS | VL_CAPS_HW_SKINNING | VL_CAPS_ALWAYS;

// Device objects that count themselves and keep what was written into them.
class BufferDevice : public vlxtest::RecordingGraphicDevice {
public:
    // Adds one to the shared live count when created and subtracts one when destroyed, so live
    // tells how many device objects exist.
    struct VertexBuffer : IVLVertexBuffer {
        explicit VertexBuffer(int* live) : live_(live) { ++*live_; }
        ~VertexBuffer() override { --*live_; }
        int QueryInterface(const u64*, void** out) override
        {
            *out = nullptr;
            // Answers no interface at all; the out pointer is cleared.
            return 2;
        }
        int AddRef() override { return ++count; }
        int Release() override
        {
            // Deletes itself when the count reaches zero; the count starts at 1 for the creator.
            if (--count > 0) return count;
            delete this;
            return 0;
        }
        int count = 1;
        unsigned stride = 0;
        std::vector<u8> bytes;
        int* live_;
    };
    struct Declaration : IVLVertexDeclaration {
        Declaration(const VLVertexFormat& format, int* live) : format(format), live_(live) { ++*live_; }
        ~Declaration() override { --*live_; }
        int QueryInterface(const u64*, void** out) override
        {
            *out = nullptr;
            return 2;
        }
        int AddRef() override { return ++count; }
        int Release() override
        {
            if (--count > 0) return count;
            delete this;
            return 0;
        }
        int count = 1;
        VLVertexFormat format;
        int* live_;
    };

    // The number of vertex buffers, index buffers and declarations that currently exist.
    int live = 0;
    // A copy of each index list passed to FillIndexBuffer, in call order.
    std::vector<std::vector<u16>> indexFills;
    // Buffers made by CreateVertexBuffer; ReleaseVertexBuffer removes them from this list.
    std::vector<VertexBuffer*> vertexBuffers;

    int CreateVertexBuffer(int, unsigned count, unsigned stride, const VLVertexFormat*, IVLVertexBuffer** out) override
    {
        auto* vb = new VertexBuffer(&live);
        vb->stride = stride;
        // Zeroed storage of count × stride bytes, which FillVertexBuffer later overwrites.
        vb->bytes.assign(std::size_t(count) * stride, 0);
        vertexBuffers.push_back(vb);
        *out = vb;
        return 0;
    }
    int ReleaseVertexBuffer(IVLVertexBuffer* vb) override
    {
        vertexBuffers.erase(std::find(vertexBuffers.begin(), vertexBuffers.end(), vb));
        // Releases until the buffer deletes itself, whatever other references it still had.
        while (vb->Release() > 0) {
        }
        return 0;
    }
    int CreateIndexBuffer(int, unsigned count, VLIndexBuffer** out) override
    {
        *out = new VLIndexBuffer{count, nullptr};
        ++live;
        return 0;
    }
    int ReleaseIndexBuffer(VLIndexBuffer* ib) override
    {
        delete ib;
        --live;
        return 0;
    }
    int FillIndexBuffer(const u16* source, unsigned count, VLIndexBuffer*) override
    {
        indexFills.emplace_back(source, source + count);
        return 0;
    }
    int FillVertexBuffer(const void* source, unsigned count, unsigned stride, IVLVertexBuffer* vb) override
    {
        // Copies count × stride bytes into storage sized at creation; the fill must not be larger
        // than the buffer was made for.
        std::memcpy(static_cast<VertexBuffer*>(vb)->bytes.data(), source, std::size_t(count) * stride);
        return 0;
    }
    int CreateVertexDeclaration(const VLVertexFormat* format, IVLVertexDeclaration** out) override
    {
        *out = new Declaration(*format, &live);
        return 0;
    }
};

// Writes the mesh as a flat file, parses it against the device's caps, then creates its device
// objects. Parse must return null, which this test treats as success.
std::unique_ptr<VL3DMeshData> Load(const VLGenMesh& mesh, BufferDevice& device, bool keepGeometry = false)
{
    const std::vector<u8> file = VLGenMeshWriter::WriteFlat(mesh);
    auto data = std::make_unique<VL3DMeshData>();
    EXPECT_EQ(data->Parse(file.data(), file.size(), device.caps, keepGeometry), nullptr);
    data->CreateDeviceData(&device);
    return data;
}

TEST(MeshDeviceData, DeviceDrawnCubeLeavesNoPayloadBehind)
{
    BufferDevice device;
    device.caps = kAllCaps;
    const VLGenMesh cube = VLGenSamples::SkinnedCube();
    std::unique_ptr<VL3DMeshData> data = Load(cube, device);
    const VL3DSubset& s = data->subsets[0];
    ASSERT_NE(s.indexBuffer, nullptr);
    EXPECT_EQ(s.indexBuffer->count, 36u);
    ASSERT_EQ(device.indexFills.size(), 1u);
    EXPECT_EQ(device.indexFills[0], cube.subsets[0].indices);
    ASSERT_NE(s.declaration, nullptr);
    EXPECT_TRUE(static_cast<BufferDevice::Declaration*>(s.declaration)->format == s.format);
    ASSERT_EQ(device.vertexBuffers.size(), 1u);
    EXPECT_EQ(device.vertexBuffers[0]->stride, 52u);
    EXPECT_EQ(device.vertexBuffers[0]->bytes, cube.subsets[0].vertices);
    EXPECT_TRUE(data->payload.empty());
    // Three objects: the index buffer, the declaration and the vertex buffer.
    EXPECT_EQ(device.live, 3);

    // Destroying the mesh data gives back every device object.
    data.reset();
    EXPECT_EQ(device.live, 0);
}

TEST(MeshDeviceData, VerticesStayInMemoryWhereTheDeviceDoesNotDrawThemAsStored)
{
    struct Case {
        const char* what;
        int caps;
        bool keepGeometry;
        std::function<void(VLGenMesh&)> change;
        bool vertexBuffer, payload;
    };
    // The four cases are as follows. Caps of VL_CAPS_ALWAYS alone give no vertex buffer and a kept
    // payload. VL_CAPS_HW_SKINNING alone gives the same. Subset flag 0x1 or keepGeometry give a
    // vertex buffer and still keep the payload.
    const Case cases[] = {
        {"skinned on the CPU", VL_CAPS_ALWAYS, false, [](VLGenMesh&) {}, false, true},
        {"no kept buffers", VL_CAPS_HW_SKINNING, false, [](VLGenMesh&) {}, false, true},
        {"morphable", kAllCaps, false, [](VLGenMesh& m) { m.subsets[0].flags |= 0x1; }, true, true},
        {"keep geometry", kAllCaps, true, [](VLGenMesh&) {}, true, true},
    };
    for (const Case& c : cases) {
        BufferDevice device;
        device.caps = c.caps;
        VLGenMesh mesh = VLGenSamples::SkinnedCube();
        c.change(mesh);
        std::unique_ptr<VL3DMeshData> data = Load(mesh, device, c.keepGeometry);
        EXPECT_EQ(data->subsets[0].vertexBuffer != nullptr, c.vertexBuffer) << c.what;
        EXPECT_EQ(!data->payload.empty(), c.payload) << c.what;
        EXPECT_NE(data->subsets[0].indexBuffer, nullptr) << c.what;
    }
}

TEST(MeshDeviceData, ShadowVolumeGoesOnTheDeviceWithStencilShadows)
{
    BufferDevice device;
    device.caps = kAllCaps;
    VLGenMesh mesh = VLGenSamples::SkinnedCube();
    VLGenMesh::Subset& s = mesh.subsets[0];
    // Subset flag 0x10 together with shadow data: 3 vertices of 40 bytes each, so 120 bytes.
    s.flags |= 0x10;
    s.shadowVertexCount = 3;
    s.shadowIndices = {0, 1, 2};
    for (int i = 0; i < 3 * 40; ++i) s.shadowVertices.push_back(static_cast<u8>(i));
    std::unique_ptr<VL3DMeshData> data = Load(mesh, device);
    ASSERT_NE(data->subsets[0].shadowIndexBuffer, nullptr);
    ASSERT_NE(data->subsets[0].shadowVertexBuffer, nullptr);
    EXPECT_EQ(device.indexFills.back(), (std::vector<u16>{0, 1, 2}));
    EXPECT_EQ(static_cast<BufferDevice::VertexBuffer*>(data->subsets[0].shadowVertexBuffer)->bytes, s.shadowVertices);
    // Five objects: the three of the device-drawn cube plus the shadow index buffer and shadow
    // vertex buffer.
    EXPECT_EQ(device.live, 5);
}

TEST(MeshDeviceData, UnloadGivesBackTheDeviceDataAndKeepsTheLists)
{
    BufferDevice device;
    // Two objects: the index buffer and the declaration, with no vertex buffer.
    device.caps = VL_CAPS_ALWAYS;  // skinned on the CPU: the payload is kept
    std::unique_ptr<VL3DMeshData> data = Load(VLGenSamples::SkinnedCube(), device);
    ASSERT_FALSE(data->payload.empty());
    EXPECT_EQ(device.live, 2);
    // Unload frees the device objects and the payload but keeps the parsed index list and joints.
    data->Unload();
    EXPECT_EQ(device.live, 0);
    EXPECT_TRUE(data->payload.empty());
    EXPECT_EQ(data->subsets[0].indexBuffer, nullptr);
    EXPECT_EQ(data->subsets[0].indices.size(), 36u);
    EXPECT_EQ(data->joints.size(), 2u);
}

} // namespace
