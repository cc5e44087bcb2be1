// The mesh's device side: buffers and declarations made from the parsed
// subsets, and given back on Unload, on a reload and at the end.
#include "VL3DMeshData.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLVertexBuffer.h"
#include "vlx/IVLVertexDeclaration.h"

namespace vlx {

namespace {

// Gives null for an empty index list or when the device refuses the buffer; the subset then has no
// index buffer.
VLIndexBuffer* MakeIndexBuffer(IVLGraphicDevice3D* device, const std::vector<u16>& indices)
{
    VLIndexBuffer* buffer = nullptr;
    if (indices.empty() || device->CreateIndexBuffer(0, static_cast<unsigned>(indices.size()), &buffer) != 0)
        return nullptr;
    device->FillIndexBuffer(indices.data(), static_cast<unsigned>(indices.size()), buffer);
    return buffer;
}

IVLVertexBuffer* MakeVertexBuffer(IVLGraphicDevice3D* device, const u8* vertices, u32 count, u32 stride,
                                  const VLVertexFormat& format)
{
    IVLVertexBuffer* buffer = nullptr;
    // A subset with no vertices gets no vertex buffer.
    if (count == 0 || device->CreateVertexBuffer(0, count, stride, &format, &buffer) != 0) return nullptr;
    device->FillVertexBuffer(vertices, count, stride, buffer);
    return buffer;
}

} // namespace

void VL3DMeshData::CreateDeviceData(IVLGraphicDevice3D* device)
{
    // Releasing first lets a second call replace the previous buffers rather than keep them;
    // device_ records which device ReleaseDeviceData must give the new ones back to.
    ReleaseDeviceData();
    device_ = device;
    if (!device) return;
    // Vertex buffers are made only on a device with VL_CAPS_ALWAYS; without it Finish has already
    // marked the payload to be kept.
    const bool keptBuffers = (device->GetCapabilities() & VL_CAPS_ALWAYS) != 0;
    for (VL3DSubset& s : subsets) {
        s.indexBuffer = MakeIndexBuffer(device, s.indices);
        device->CreateVertexDeclaration(&s.format, &s.declaration);
        // Software-processed subsets get no vertex buffer here, because their vertices are changed
        // on the CPU.
        if (!s.softwareProcessing && keptBuffers)
            s.vertexBuffer = MakeVertexBuffer(device, &payload[s.vertexOffset], s.vertexCount, s.stride, s.format);
        if (!s.hasShadowVolume) continue;
        s.shadowIndexBuffer = MakeIndexBuffer(device, s.shadowIndices);
        // Shadow vertices: position, normal, the stored weights and their bone bytes.
        VLVertexFormat shadowFormat;
        // The shadow format has no colour or texture coordinates; blend indices are declared only
        // when the subset has weights.
        shadowFormat.blendWeights = static_cast<s32>(s.weightCount);
        shadowFormat.blendIndices = s.weightCount > 0;
        shadowFormat.normal = 1;
        shadowFormat.matchFlag = 1;
        if (!s.softwareProcessing && keptBuffers)
            s.shadowVertexBuffer = MakeVertexBuffer(device, &payload[s.shadowVertexOffset], s.shadowVertexCount,
                                                    s.shadowStride, shadowFormat);
    }
    // Assigning an empty vector frees the storage, not just the contents.
    if (!keepPayload) payload = std::vector<u8>();
}

void VL3DMeshData::ReleaseDeviceData()
{
    for (VL3DSubset& s : subsets) {
        // Without a device only the pointers are cleared.
        if (device_) {
            if (s.indexBuffer) device_->ReleaseIndexBuffer(s.indexBuffer);
            if (s.vertexBuffer) device_->ReleaseVertexBuffer(s.vertexBuffer);
            if (s.shadowIndexBuffer) device_->ReleaseIndexBuffer(s.shadowIndexBuffer);
            if (s.shadowVertexBuffer) device_->ReleaseVertexBuffer(s.shadowVertexBuffer);
            if (s.declaration) s.declaration->Release();
        }
        s.indexBuffer = s.shadowIndexBuffer = nullptr;
        s.vertexBuffer = s.shadowVertexBuffer = nullptr;
        s.declaration = nullptr;
    }
    device_ = nullptr;
}

VL3DMeshData::~VL3DMeshData() { ReleaseDeviceData(); }

int VL3DMeshData::Unload()
{
    ReleaseDeviceData();
    // The payload goes whatever keepPayload says; the subset and joint lists stay.
    payload = std::vector<u8>();
    return 0;
}

} // namespace vlx
