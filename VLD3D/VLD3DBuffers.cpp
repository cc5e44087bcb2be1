// Vertex and index buffers, vertex declarations and indexed drawing.
#include <cstring>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DVertexBuffer.h"
#include "VLD3DVertexDeclaration.h"

namespace vlx {

namespace {

// Fills a VLVertexFormat from its arguments in this order: texture-coordinate sets, blend weights,
// blend indices, tangent, normal, match flag, colour. The rows of kStandardFormats below are read
// in the same order.
VLVertexFormat Format(s32 sets, s32 weights, bool indices, bool tangent, bool normal, bool match, bool colour)
{
    VLVertexFormat f;
    f.texCoordSets = sets;
    f.blendWeights = weights;
    f.blendIndices = indices;
    f.tangent = tangent;
    f.normal = normal;
    f.matchFlag = match;
    f.colour = colour;
    return f;
}

// The seven standard declarations, selected by number.
const VLVertexFormat kStandardFormats[7] = {
    Format(1, 0, false, false, true, true, true),  Format(1, 0, false, false, false, true, true),
    Format(0, 0, false, false, false, false, true), Format(0, 0, false, false, false, false, false),
    Format(1, 0, false, true, true, true, true),   Format(0, 0, false, false, true, false, false),
    Format(0, 3, true, false, true, false, false)};

// Every element sits in stream 0 with the default method. The offset and usage index are narrowed
// to the element's 16-bit and 8-bit fields.
d9::VertexElement Element(unsigned offset, d9::DeclType type, d9::DeclUsage usage, unsigned index)
{
    d9::VertexElement e;
    e.stream = 0;
    e.offset = std::uint16_t(offset);
    e.type = type;
    e.method = 0;
    e.usage = usage;
    e.usageIndex = std::uint8_t(index);
    return e;
}

} // namespace

// Lays the elements out in a fixed order: position, then normal, colour, texture sets, blend
// weights, blend indices and tangent, advancing the offset by each one's size. For example,
// standard format 0 (one set, normal, colour) puts position at 0, normal at 12, colour at 24 and
// its texture set at 28, which makes a 36-byte vertex.
std::vector<d9::VertexElement> VLD3DVertexDeclaration::BuildElements(const VLVertexFormat& f, int caps)
{
    std::vector<d9::VertexElement> elements;
    elements.push_back(Element(0, d9::DECLTYPE_FLOAT3, d9::DECLUSAGE_POSITION, 0));
    unsigned offset = 12;
    if (f.normal) {
        elements.push_back(Element(offset, d9::DECLTYPE_FLOAT3, d9::DECLUSAGE_NORMAL, 0));
        offset += 12;
    }
    if (f.colour) {
        elements.push_back(Element(offset, d9::DECLTYPE_D3DCOLOR, d9::DECLUSAGE_COLOR, 0));
        offset += 4;
    }
    // At most the eight sets a vertex can carry.
    const int sets = f.texCoordSets < 0 ? 0 : (f.texCoordSets > 8 ? 8 : f.texCoordSets);
    for (int i = 0; i < sets; ++i) {
        elements.push_back(Element(offset, d9::DECLTYPE_FLOAT2, d9::DECLUSAGE_TEXCOORD, unsigned(i)));
        offset += 8;
    }
    const bool skinning = (caps & VL_CAPS_HW_SKINNING) != 0;
    // Without hardware skinning the weights and indices get no element, but their bytes are still
    // skipped. That keeps a later tangent at its offset in the stored vertex.
    if (f.blendWeights > 0) {
        // At most three weights. DECLTYPE_FLOAT1 + weights - 1 picks FLOAT1, FLOAT2 or FLOAT3, so
        // two weights give FLOAT2 and 8 bytes.
        const int weights = f.blendWeights >= 3 ? 3 : f.blendWeights;
        if (skinning)
            elements.push_back(Element(offset, static_cast<d9::DeclType>(d9::DECLTYPE_FLOAT1 + weights - 1),
                                       d9::DECLUSAGE_BLENDWEIGHT, 0));
        offset += unsigned(4 * weights);
    }
    if (f.blendIndices) {
        if (skinning) elements.push_back(Element(offset, d9::DECLTYPE_UBYTE4, d9::DECLUSAGE_BLENDINDICES, 0));
        offset += 4;
    }
    // The tangent comes last, so no offset follows it, and it is declared only when normal maps
    // are available.
    if (f.tangent && (caps & VL_CAPS_NORMAL_MAPS))
        elements.push_back(Element(offset, d9::DECLTYPE_FLOAT3, d9::DECLUSAGE_TANGENT, 0));
    return elements;
}

// Declarations are created in table order, so standardDecls_[i] matches kStandardFormats[i]. The
// create call sits before "&& ok", so one failure does not skip the rest, and the result is false
// if any of the seven failed.
bool VLD3D::CreateStandardDeclarations()
{
    bool ok = true;
    for (int i = 0; i < 7; ++i) {
        std::vector<d9::VertexElement> elements = VLD3DVertexDeclaration::BuildElements(kStandardFormats[i], caps_);
        // The end marker terminates the element list that CreateVertexDeclaration reads.
        elements.push_back(d9::DECL_END);
        ok = !d9::Failed(device_->CreateVertexDeclaration(elements.data(), &standardDecls_[i])) && ok;
    }
    return ok;
}

void VLD3D::ReleaseStandardDeclarations()
{
    for (auto& decl : standardDecls_) {
        if (decl) decl->Release();
        decl = nullptr;
    }
}

// A wrapper with a standard index binds the device's shared declaration; otherwise it binds its
// own. A null own declaration leaves whatever is bound in place.
void VLD3D::BindDeclaration(IVLVertexDeclaration* declaration)
{
    if (!declaration) return;
    VLD3DVertexDeclaration* d = static_cast<VLD3DVertexDeclaration*>(declaration);
    d9::VertexDeclaration* bound = d->Standard() >= 0 ? standardDecls_[d->Standard()] : d->Own();
    if (bound) device_->SetVertexDeclaration(bound);
}

// A format equal to a standard one gets a wrapper holding only that index. Any other format gets
// its own declaration, and if creating it fails the call still returns 0 with a wrapper whose
// declaration is null.
int VLD3D::CreateVertexDeclaration(const VLVertexFormat* format, IVLVertexDeclaration** out)
{
    if (!format || !out) return 1;
    *out = nullptr;
    if (!device_) return 1;
    VLD3DDeviceLock guard(lock_);
    for (int i = 0; i < 7; ++i) {
        if (*format == kStandardFormats[i]) {
            *out = new VLD3DVertexDeclaration(*format, nullptr, i);
            return 0;
        }
    }
    std::vector<d9::VertexElement> elements = VLD3DVertexDeclaration::BuildElements(*format, caps_);
    elements.push_back(d9::DECL_END);
    d9::VertexDeclaration* own = nullptr;
    if (d9::Failed(device_->CreateVertexDeclaration(elements.data(), &own))) own = nullptr;
    *out = new VLD3DVertexDeclaration(*format, own, -1);
    return 0;
}

// The first argument is unused. The byte size is computed in 64 bits and must fit in 32: stride 40
// with 200,000,000 vertices gives 8,000,000,000 bytes, which is refused. After an
// out-of-video-memory failure the host frees texture resources and creation is tried once more.
int VLD3D::CreateVertexBuffer(int, unsigned count, unsigned stride, const VLVertexFormat* format,
                              IVLVertexBuffer** out)
{
    if (!out || !device_) return 1;
    VLD3DDeviceLock guard(lock_);
    const std::uint64_t size = std::uint64_t(stride) * count;
    if (size == 0 || size > 0xFFFFFFFFull) return 1;
    *out = nullptr;
    VLD3DVertexBuffer* vb = new VLD3DVertexBuffer();
    d9::HRESULT hr = d9::E_FAIL;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EnsureVideoMemory(u32(size));
        hr = device_->CreateVertexBuffer(unsigned(size), d9::USAGE_WRITEONLY, d9::POOL_DEFAULT, &vb->buffer);
        if (hr != d9::D3DERR_OUTOFVIDEOMEMORY || attempt == 1) break;
        host_->FreeTextureResources();
    }
    // On failure the wrapper is disposed of through Release and nothing is handed out.
    if (d9::Failed(hr) || !vb->buffer) {
        vb->buffer = nullptr;
        LogError("Unable to create vertex buffer", d9::Failed(hr) ? hr : d9::E_FAIL);
        vb->Release();
        return 1;
    }
    vb->count = count;
    vb->stride = stride;
    // The blend layout is recorded from the format, or left empty when no format is given.
    vb->blendWeights = format ? format->blendWeights : 0;
    vb->blendIndices = format && format->blendIndices;
    *out = vb;
    return 0;
}

// Releases until the count reaches zero, so the buffer is destroyed even if other references
// remain, and none of them may be used afterwards.
int VLD3D::ReleaseVertexBuffer(IVLVertexBuffer* vb)
{
    if (!vb) return 1;
    VLD3DDeviceLock guard(lock_);
    // Released at once, whatever its count: the owner is done with it.
    VLD3DVertexBuffer* buffer = static_cast<VLD3DVertexBuffer*>(vb);
    while (buffer->Release() > 0) {
    }
    return 0;
}

// Indices are 16-bit, so the buffer takes count * 2 bytes. The 0x7FFFFFFF limit keeps that product
// within an unsigned value. The first argument is unused, and an out-of-memory failure gets the
// same single retry as vertex buffers.
int VLD3D::CreateIndexBuffer(int, unsigned count, VLIndexBuffer** out)
{
    if (!out) return 1;
    *out = nullptr;
    if (!device_ || count == 0 || count > 0x7FFFFFFFu) return 1;
    VLD3DDeviceLock guard(lock_);
    d9::IndexBuffer* buffer = nullptr;
    d9::HRESULT hr = d9::E_FAIL;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EnsureVideoMemory(count * 2);
        hr = device_->CreateIndexBuffer(count * 2, d9::USAGE_WRITEONLY, d9::FMT_INDEX16, d9::POOL_DEFAULT, &buffer);
        if (hr != d9::D3DERR_OUTOFVIDEOMEMORY || attempt == 1) break;
        host_->FreeTextureResources();
    }
    if (d9::Failed(hr) || !buffer) return 1;
    VLIndexBuffer* ib = new VLIndexBuffer();
    ib->count = count;
    ib->deviceBuffer = buffer;
    *out = ib;
    return 0;
}

int VLD3D::ReleaseIndexBuffer(VLIndexBuffer* ib)
{
    if (!ib) return 1;
    VLD3DDeviceLock guard(lock_);
    if (ib->deviceBuffer) static_cast<d9::IndexBuffer*>(ib->deviceBuffer)->Release();
    delete ib;
    return 0;
}

// Writes count indices from the start of the buffer, locking only those bytes.
int VLD3D::FillIndexBuffer(const u16* src, unsigned count, VLIndexBuffer* ib)
{
    if (!src || count == 0 || !ib || !ib->deviceBuffer) return 1;
    // Never past the buffer's end.
    if (count > ib->count) return 1;
    VLD3DDeviceLock guard(lock_);
    d9::IndexBuffer* buffer = static_cast<d9::IndexBuffer*>(ib->deviceBuffer);
    void* data = nullptr;
    if (d9::Failed(buffer->Lock(0, count * 2, &data, 0))) return 1;
    std::memcpy(data, src, std::size_t(count) * 2);
    buffer->Unlock();
    return 0;
}

// Only the total bytes are checked against the buffer's count * stride. The stride given here may
// differ from the buffer's own stride as long as the data fits.
int VLD3D::FillVertexBuffer(const void* src, unsigned count, unsigned stride, IVLVertexBuffer* vb)
{
    VLD3DVertexBuffer* buffer = static_cast<VLD3DVertexBuffer*>(vb);
    if (!src || count == 0 || !buffer || !buffer->buffer) return 1;
    const std::uint64_t size = std::uint64_t(count) * stride;
    // Never past the buffer's end.
    if (size == 0 || size > std::uint64_t(buffer->count) * buffer->stride) return 1;
    VLD3DDeviceLock guard(lock_);
    void* data = nullptr;
    if (d9::Failed(buffer->buffer->Lock(0, unsigned(size), &data, 0))) return 1;
    std::memcpy(data, src, std::size_t(size));
    buffer->buffer->Unlock();
    return 0;
}

// A declaration whose format has blend indices marks the draw as skinned for FlushRenderStates,
// and with no declaration standard declaration 0 is bound. The draw covers whole triangles only:
// 10 indices draw 3 triangles and the last index is ignored, while fewer than 3 draw nothing but
// still return 0.
int VLD3D::DrawIndexed(VLIndexBuffer* ib, IVLVertexBuffer* vb, IVLVertexDeclaration* decl)
{
    VLD3DVertexBuffer* buffer = static_cast<VLD3DVertexBuffer*>(vb);
    if (!device_ || !ib || !ib->deviceBuffer || !buffer || !buffer->buffer) return 1;
    VLD3DDeviceLock guard(lock_);
    const bool skinned = decl && static_cast<VLD3DVertexDeclaration*>(decl)->Format().blendIndices;
    FlushRenderStates(skinned, false);
    if (decl) BindDeclaration(decl);
    else device_->SetVertexDeclaration(StandardDeclaration(0));
    device_->SetIndices(static_cast<d9::IndexBuffer*>(ib->deviceBuffer));
    device_->SetStreamSource(0, buffer->buffer, 0, buffer->stride);
    if (ib->count >= 3)
        device_->DrawIndexedPrimitive(d9::PT_TRIANGLELIST, 0, 0, buffer->count, 0, ib->count / 3);
    return 0;
}

// The vertices are copied into the shared temporary buffer. If that copy fails, the call returns 0
// without drawing. A null declaration leaves the previously bound one in use.
int VLD3D::DrawIndexedTemp(VLIndexBuffer* ib, const void* vertices, unsigned vertexCount, unsigned stride,
                           IVLVertexDeclaration* decl)
{
    if (!device_ || !ib || !ib->deviceBuffer || !vertices) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushRenderStates(false, false);
    BindDeclaration(decl);
    d9::VertexBuffer* temp = FilledTempBuffer(vertices, vertexCount, stride);
    if (!temp) return 0;
    device_->SetIndices(static_cast<d9::IndexBuffer*>(ib->deviceBuffer));
    device_->SetStreamSource(0, temp, 0, stride);
    if (ib->count >= 3) device_->DrawIndexedPrimitive(d9::PT_TRIANGLELIST, 0, 0, vertexCount, 0, ib->count / 3);
    return 0;
}

// Returns the shared processor-memory buffer filled with the vertices, or null if the size is
// zero, overflows 32 bits, or creation or locking fails.
d9::VertexBuffer* VLD3D::FilledTempBuffer(const void* vertices, unsigned count, unsigned stride)
{
    const std::uint64_t size = std::uint64_t(count) * stride;
    if (size == 0 || size > 0xFFFFFFFFull) return nullptr;
    // One buffer serves every draw from processor memory and only grows, so
    // a steady frame of such draws creates none.
    if (size > tempVertexBytes_) {
        ReleaseTempBuffer();
        // Capacity doubles from 4096 up to the needed size, so 10,000 bytes get 16,384. If
        // doubling passes the 32-bit range, the exact size is used instead: 3,000,000,000 bytes
        // would double to 4,294,967,296 and fall back to 3,000,000,000.
        std::uint64_t capacity = 4096;
        while (capacity < size) capacity *= 2;
        if (capacity > 0xFFFFFFFFull) capacity = size;
        if (d9::Failed(device_->CreateVertexBuffer(unsigned(capacity), d9::USAGE_WRITEONLY, d9::POOL_SYSTEMMEM,
                                                   &tempVertices_))) {
            tempVertices_ = nullptr;
            return nullptr;
        }
        tempVertexBytes_ = capacity;
    }
    void* data = nullptr;
    // A buffer that cannot be locked holds no vertices: nothing is drawn from it.
    if (d9::Failed(tempVertices_->Lock(0, unsigned(size), &data, 0))) return nullptr;
    std::memcpy(data, vertices, std::size_t(size));
    tempVertices_->Unlock();
    return tempVertices_;
}

// Zeroing the byte count makes the next FilledTempBuffer call create a new buffer.
void VLD3D::ReleaseTempBuffer()
{
    if (tempVertices_) tempVertices_->Release();
    tempVertices_ = nullptr;
    tempVertexBytes_ = 0;
}

// Draws straight from the caller's memory with standard declaration 0. Fewer than 3 indices or no
// vertices draw nothing but still return 0.
int VLD3D::DrawIndexedUser(const u16* indices, unsigned indexCount, const void* vertices, unsigned vertexCount,
                           unsigned stride)
{
    if (!device_ || !indices || !vertices) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushRenderStates(false, false);
    device_->SetVertexDeclaration(StandardDeclaration(0));
    if (indexCount >= 3 && vertexCount > 0)
        device_->DrawIndexedPrimitiveUP(d9::PT_TRIANGLELIST, 0, vertexCount, indexCount / 3, indices, d9::FMT_INDEX16,
                                        vertices, stride);
    return 0;
}

// Bit 1 of flags turns off depth testing and writing. The states are stored and then flushed
// before the declaration is set. Standard declaration 2 is position plus colour, which matches
// LineVertex.
int VLD3D::DrawLine3D(const VLFloat6* fromTo, u32 colour, int flags)
{
    if (!device_ || !fromTo) return 1;
    VLD3DDeviceLock guard(lock_);
    VLRenderStates rs;
    rs.textureCount = 0;
    rs.lighting = 0;
    rs.alphaBlend = 1;
    if (flags & 1) {
        rs.depthTest = 0;
        rs.depthWrite = 0;
    }
    SetRenderStates(&rs);
    FlushRenderStates(false, true);
    device_->SetVertexDeclaration(StandardDeclaration(2));
    struct LineVertex {
        float x, y, z;
        u32 colour;
    } line[2] = {{(*fromTo)[0], (*fromTo)[1], (*fromTo)[2], colour}, {(*fromTo)[3], (*fromTo)[4], (*fromTo)[5], colour}};
    device_->DrawPrimitiveUP(d9::PT_LINELIST, 1, line, sizeof(LineVertex));
    return 0;
}

} // namespace vlx
