/*
 * Implements a device that draws nothing: it appends a text line per call to a shared script's log
 * and checks arguments as Direct3D would. The script also drives test scenarios through counts of
 * forced device-lost results, a queue of reset results, forced out-of-memory counts and a
 * video-memory budget that creation methods reserve from. Bound textures, shaders, render target
 * and depth-stencil are held through Replace, one reference per slot, while the back buffer and
 * automatic depth surface also carry the device's own reference. Reset drops the bindings and
 * remakes those surfaces.
 */
#include "FakeDevice.h"
#include <algorithm>
#include <cstring>
#include "FakeBuffer.h"
#include "FakeQuery.h"
#include "FakeShader.h"
#include "FakeSurface.h"
#include "FakeTexture.h"
#include "FakeVertexDeclaration.h"

namespace d9 {

namespace {

// Sums every level, halving each side down to a floor of 1. Uncompressed 8 x 4 with 3 levels: 128
// + 32 + 8 = 168 bytes. DXT1 at 8 x 4: levels of 8 x 4, 4 x 2 and 2 x 1 take 2, 1 and 1 blocks of
// 8 bytes, 32 bytes in all.
std::uint64_t TextureBytes(unsigned width, unsigned height, unsigned levels, Format format)
{
    std::uint64_t total = 0;
    for (unsigned level = 0; level < levels; ++level) {
        const unsigned w = width >> level ? width >> level : 1;
        const unsigned h = height >> level ? height >> level : 1;
        if (IsCompressed(format)) total += std::uint64_t((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(format);
        else total += std::uint64_t(w) * h * 4;
    }
    return total;
}

// Counts levels until both sides shift to zero: 8 x 4 gives 4 levels (8 x 4, 4 x 2, 2 x 1, 1 x 1).
unsigned FullChain(unsigned width, unsigned height)
{
    unsigned levels = 1;
    while ((width >> levels) || (height >> levels)) ++levels;
    return levels;
}

// Code shorter than the header fails before any bytes are compared.
bool IsContainer(const void* code, std::size_t size, const char* header)
{
    const std::size_t n = std::strlen(header);
    return size >= n && std::memcmp(code, header, n) == 0;
}

// Subtracting instead of adding avoids wrap-around, and start == limit fails even when count is 0.
// For a limit of 256, start 250 with count 6 passes, but count 7 fails.
HRESULT CheckRange(unsigned start, unsigned count, unsigned limit, const void* data)
{
    return !data || start >= limit || count > limit - start ? D3DERR_INVALIDCALL : D3D_OK;
}

} // namespace

// Each slot owns one reference. Setting the same object again changes no count, and null is
// allowed on either side. The new object gains its reference before the old one loses its own.
template <class T>
void FakeDevice::Replace(T*& slot, T* value)
{
    if (slot == value) return;
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

FakeDevice::FakeDevice(std::shared_ptr<FakeScript> script, const PresentParameters& pp)
    : FakeObject(std::move(script)), pp_(pp)
{
    MakeDefaultSurfaces();
}

// The slots are emptied first. Then the device's own references on the default surfaces are
// dropped, since those were taken apart from the slot references.
FakeDevice::~FakeDevice()
{
    ReleaseBindings();
    Replace(renderTarget_, static_cast<Surface*>(nullptr));
    Replace(depthStencil_, static_cast<Surface*>(nullptr));
    if (backBuffer_) backBuffer_->Release();
    if (autoDepth_) autoDepth_->Release();
}

// Produces the name followed by each value after a space, e.g. "SetRenderState 7 1".
void FakeDevice::Log(const char* name, std::initializer_list<long long> values)
{
    std::string text = name;
    for (long long v : values) text += " " + std::to_string(v);
    Script().Log(text);
}

// Emptying the slots first means the old default surfaces lose their slot references before their
// own references are dropped. The depth slot stays empty without enableAutoDepthStencil, so a
// depth or stencil Clear then fails. The method always returns true.
bool FakeDevice::MakeDefaultSurfaces()
{
    Replace(renderTarget_, static_cast<Surface*>(nullptr));
    Replace(depthStencil_, static_cast<Surface*>(nullptr));
    if (backBuffer_) backBuffer_->Release();
    if (autoDepth_) autoDepth_->Release();
    backBuffer_ = autoDepth_ = nullptr;
    SurfaceDesc desc;
    desc.format = pp_.backBufferFormat;
    desc.usage = USAGE_RENDERTARGET;
    desc.width = pp_.backBufferWidth;
    desc.height = pp_.backBufferHeight;
    desc.multiSampleType = pp_.multiSampleType;
    // Default surfaces pass 0 bytes, so the back buffer is not counted against the budget.
    backBuffer_ = new FakeSurface(SharedScript(), desc, 0);
    Replace(renderTarget_, static_cast<Surface*>(backBuffer_));
    if (pp_.enableAutoDepthStencil) {
        desc.format = pp_.autoDepthStencilFormat;
        desc.usage = USAGE_DEPTHSTENCIL;
        autoDepth_ = new FakeSurface(SharedScript(), desc, 0);
        Replace(depthStencil_, static_cast<Surface*>(autoDepth_));
    }
    return true;
}

void FakeDevice::ReleaseBindings()
{
    for (auto& t : textures_) Replace(t, static_cast<Texture*>(nullptr));
    Replace(vertexShader_, static_cast<VertexShader*>(nullptr));
    Replace(pixelShader_, static_cast<PixelShader*>(nullptr));
}

// Each call while lostCalls is above 0 uses one count and marks the device as needing a reset;
// calls after that return NOTRESET until a reset succeeds. With lostCalls = 2 the sequence is
// LOST, LOST, NOTRESET and so on.
HRESULT FakeDevice::TestCooperativeLevel()
{
    FakeScript& s = Script();
    if (s.lostCalls > 0) {
        --s.lostCalls;
        s.needsReset = true;
        Log("TestCooperativeLevel LOST");
        return D3DERR_DEVICELOST;
    }
    if (s.needsReset) {
        Log("TestCooperativeLevel NOTRESET");
        return D3DERR_DEVICENOTRESET;
    }
    return D3D_OK;
}

HRESULT FakeDevice::Reset(PresentParameters* pp)
{
    if (!pp) return D3DERR_INVALIDCALL;
    // Logged before any check, so rejected resets also appear in the log.
    Log("Reset", {pp->backBufferWidth, pp->backBufferHeight, pp->multiSampleType, pp->windowed ? 1 : 0});
    if (inScene_) return D3DERR_INVALIDCALL;
    FakeScript& s = Script();
    // As Direct3D: a failed reset leaves the device waiting for another.
    s.needsReset = true;
    // While lost counts remain, a reset fails without using a count; only TestCooperativeLevel
    // drains them.
    if (s.lostCalls > 0) return D3DERR_DEVICELOST;
    // Each reset that gets this far takes one queued result. A success value falls through to the
    // ordinary checks below.
    if (!s.resetResults.empty()) {
        const HRESULT hr = s.resetResults.front();
        s.resetResults.erase(s.resetResults.begin());
        if (Failed(hr)) return hr;
    }
    // needsReset is already set, so a reset rejected for a zero size leaves the device still
    // waiting for a reset.
    if (pp->backBufferWidth == 0 || pp->backBufferHeight == 0) return D3DERR_INVALIDCALL;
    pp_ = *pp;
    // Bindings are dropped before the default surfaces are rebuilt from the new parameters, which
    // rebinds render target and depth-stencil.
    ReleaseBindings();
    MakeDefaultSurfaces();
    s.needsReset = false;
    return D3D_OK;
}

HRESULT FakeDevice::Present()
{
    // Returns device lost both while lost and while waiting for a reset, and logs nothing in that
    // case.
    if (Script().lostCalls > 0 || Script().needsReset) return D3DERR_DEVICELOST;
    Log("Present");
    return D3D_OK;
}

HRESULT FakeDevice::BeginScene()
{
    Log("BeginScene");
    // Logged before the check, so a nested BeginScene still shows up in the log.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT FakeDevice::EndScene()
{
    Log("EndScene");
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT FakeDevice::Clear(DWORD count, const Rect* rects, DWORD flags, D3DCOLOR colour, float, DWORD stencil)
{
    Log("Clear", {flags, colour, stencil});
    // Only whole-target clears are accepted: count 0 and no rectangles.
    if (count != 0 || rects) return D3DERR_INVALIDCALL;
    // A depth or stencil clear needs a bound depth-stencil surface.
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT FakeDevice::SetViewport(const Viewport* v)
{
    if (!v) return D3DERR_INVALIDCALL;
    Log("SetViewport", {v->x, v->y, v->width, v->height});
    SurfaceDesc desc;
    // renderTarget_ is never null here, because MakeDefaultSurfaces binds the back buffer and
    // SetRenderTarget refuses null.
    renderTarget_->GetDesc(&desc);
    // The viewport must lie inside the current target. On an 800 x 600 target, x 100 with width
    // 700 passes, while width 701 fails.
    if (v->width == 0 || v->height == 0 || v->x + v->width > desc.width || v->y + v->height > desc.height)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT FakeDevice::GetDeviceCaps(Caps* out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = Script().caps;
    return D3D_OK;
}

HRESULT FakeDevice::SetRenderState(RenderState state, DWORD value)
{
    Log("SetRenderState", {state, value});
    // Any value is accepted; only the state number is bounded.
    return state < RS_COUNT ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::SetTextureStageState(DWORD stage, TextureStageState type, DWORD value)
{
    Log("SetTextureStageState", {stage, type, value});
    // Eight stages, 0 to 7.
    return stage < 8 && type < TSS_COUNT ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::SetSamplerState(DWORD stage, SamplerState type, DWORD value)
{
    Log("SetSamplerState", {stage, type, value});
    return stage < 8 && type < SAMP_COUNT ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::SetMaterial(const Material* material)
{
    Log("SetMaterial");
    return material ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::SetLight(DWORD index, const Light* light)
{
    Log("SetLight", {index});
    // Eight lights, index 0 to 7, matching maxActiveLights.
    return light && index < 8 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::LightEnable(DWORD index, bool enable)
{
    Log("LightEnable", {index, enable ? 1 : 0});
    return index < 8 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::SetTransform(TransformState state, const float* matrix)
{
    Log("SetTransform", {state});
    // Only view, projection and the first world matrix (256) are accepted.
    return matrix && (state == TS_VIEW || state == TS_PROJECTION || state == TS_WORLD) ? D3D_OK
                                                                                       : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::SetTexture(DWORD stage, Texture* texture)
{
    Log("SetTexture", {stage, texture ? 1 : 0});
    if (stage >= 8) return D3DERR_INVALIDCALL;
    // The stage keeps a reference to the texture; null unbinds it.
    Replace(textures_[stage], texture);
    return D3D_OK;
}

HRESULT FakeDevice::CreateTexture(unsigned width, unsigned height, unsigned levels, DWORD usage, Format format,
                                  Pool pool, Texture** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    Log("CreateTexture", {width, height, levels, usage, format, pool});
    FakeScript& s = Script();
    if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if ((usage & USAGE_RENDERTARGET) && pool != POOL_DEFAULT) return D3DERR_INVALIDCALL;
    // Zero levels asks for the full chain, except for autogen textures, which expose a single
    // level.
    if (levels == 0) levels = (usage & USAGE_AUTOGENMIPMAP) ? 1 : FullChain(width, height);
    // Forced failures are used only by textures outside system memory, and are checked before the
    // budget.
    if (s.outOfMemoryTextures > 0 && pool != POOL_SYSTEMMEM) {
        --s.outOfMemoryTextures;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // An automatically generated chain is counted whole although one level is visible.
    const unsigned counted = (usage & USAGE_AUTOGENMIPMAP) ? FullChain(width, height) : levels;
    // System-memory textures cost nothing. When Reserve refuses, nothing is made and *out stays
    // null.
    const std::uint64_t bytes = pool == POOL_SYSTEMMEM ? 0 : TextureBytes(width, height, counted, format);
    if (!s.Reserve(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    SurfaceDesc desc;
    desc.format = format;
    desc.usage = usage;
    desc.pool = pool;
    desc.width = width;
    desc.height = height;
    *out = new FakeTexture(SharedScript(), desc, levels, bytes);
    return D3D_OK;
}

HRESULT FakeDevice::UpdateTexture(Texture* source, Texture* destination)
{
    Log("UpdateTexture");
    if (!source || !destination) return D3DERR_INVALIDCALL;
    // The static casts require both textures to come from this fake device.
    const SurfaceDesc& from = static_cast<FakeTexture*>(source)->Desc();
    const SurfaceDesc& to = static_cast<FakeTexture*>(destination)->Desc();
    // Only system-memory to default-pool copies of the same format are valid; no data moves.
    if (from.pool != POOL_SYSTEMMEM || to.pool != POOL_DEFAULT || from.format != to.format) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT FakeDevice::GetBackBuffer(Surface** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    // The caller receives a new reference and must release it.
    backBuffer_->AddRef();
    *out = backBuffer_;
    return D3D_OK;
}

HRESULT FakeDevice::SetRenderTarget(DWORD index, Surface* surface)
{
    SurfaceDesc desc;
    if (surface) surface->GetDesc(&desc);
    // With a null surface desc stays default, so the log shows zero sizes.
    Log("SetRenderTarget", {index, desc.width, desc.height});
    // Only slot 0 is accepted, and only with a surface that has render-target usage.
    if (index != 0 || !surface || !(desc.usage & USAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    Replace(renderTarget_, surface);
    return D3D_OK;
}

HRESULT FakeDevice::GetDepthStencilSurface(Surface** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = depthStencil_;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

HRESULT FakeDevice::SetDepthStencilSurface(Surface* surface)
{
    Log("SetDepthStencilSurface", {surface ? 1 : 0});
    // Null is accepted and unbinds the depth-stencil surface, after which a depth or stencil Clear
    // fails.
    Replace(depthStencil_, surface);
    return D3D_OK;
}

HRESULT FakeDevice::CreateDepthStencilSurface(unsigned width, unsigned height, Format format, MultiSampleType ms,
                                              DWORD, bool, Surface** out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    Log("CreateDepthStencilSurface", {width, height, format, ms});
    FakeScript& s = Script();
    // Only D24S8 and D16 are accepted.
    if (width == 0 || height == 0 || (format != FMT_D24S8 && format != FMT_D16)) return D3DERR_INVALIDCALL;
    if (s.outOfMemoryDepthSurfaces > 0) {
        --s.outOfMemoryDepthSurfaces;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Two or four bytes per pixel: 1024 x 768 in D16 reserves 1,572,864 bytes.
    const std::uint64_t bytes = std::uint64_t(width) * height * (format == FMT_D16 ? 2 : 4);
    if (!s.Reserve(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    SurfaceDesc desc;
    desc.format = format;
    desc.usage = USAGE_DEPTHSTENCIL;
    desc.width = width;
    desc.height = height;
    desc.multiSampleType = ms;
    *out = new FakeSurface(SharedScript(), desc, bytes);
    return D3D_OK;
}

HRESULT FakeDevice::CreateRenderTarget(unsigned width, unsigned height, Format format, MultiSampleType ms, DWORD,
                                       bool, Surface** out)
{
    if (!out || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    Log("CreateRenderTarget", {width, height, ms});
    SurfaceDesc desc;
    desc.format = format;
    desc.usage = USAGE_RENDERTARGET;
    desc.width = width;
    desc.height = height;
    desc.multiSampleType = ms;
    *out = new FakeSurface(SharedScript(), desc, 0);
    return D3D_OK;
}

HRESULT FakeDevice::CreateOffscreenPlainSurface(unsigned width, unsigned height, Format format, Pool pool,
                                                Surface** out)
{
    // Only system-memory plain surfaces can be made.
    if (!out || pool != POOL_SYSTEMMEM || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    Log("CreateOffscreenPlainSurface", {width, height});
    SurfaceDesc desc;
    desc.format = format;
    desc.pool = POOL_SYSTEMMEM;
    desc.width = width;
    desc.height = height;
    *out = new FakeSurface(SharedScript(), desc, 0);
    return D3D_OK;
}

HRESULT FakeDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination)
{
    Log("GetRenderTargetData");
    if (!renderTarget || !destination) return D3DERR_INVALIDCALL;
    SurfaceDesc from, to;
    renderTarget->GetDesc(&from);
    destination->GetDesc(&to);
    // Multisample types are 0 or 2 to 16, so > 1 rejects every multisampled source. Sizes must
    // match, and the destination must be in system memory.
    if (from.multiSampleType > 1 || from.width != to.width || from.height != to.height || to.pool != POOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT FakeDevice::StretchRect(Surface* source, const Rect*, Surface* destination, const Rect*, TextureFilter filter)
{
    Log("StretchRect", {filter});
    // Copying a surface onto itself is rejected; the rectangles are ignored.
    return source && destination && source != destination ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::CreateVertexBuffer(unsigned length, DWORD usage, Pool pool, VertexBuffer** out)
{
    if (!out || length == 0) return D3DERR_INVALIDCALL;
    Log("CreateVertexBuffer", {length, usage, pool});
    // Buffers outside system memory reserve their full length from the budget.
    if (pool != POOL_SYSTEMMEM && !Script().Reserve(length)) return D3DERR_OUTOFVIDEOMEMORY;
    *out = new FakeVertexBuffer(SharedScript(), length, pool);
    return D3D_OK;
}

HRESULT FakeDevice::CreateIndexBuffer(unsigned length, DWORD usage, Format format, Pool pool, IndexBuffer** out)
{
    if (!out || length == 0 || format != FMT_INDEX16) return D3DERR_INVALIDCALL;
    Log("CreateIndexBuffer", {length, usage, pool});
    if (pool != POOL_SYSTEMMEM && !Script().Reserve(length)) return D3DERR_OUTOFVIDEOMEMORY;
    *out = new FakeIndexBuffer(SharedScript(), length, pool);
    return D3D_OK;
}

HRESULT FakeDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out)
{
    if (!elements || !out) return D3DERR_INVALIDCALL;
    std::vector<VertexElement> list;
    // Elements are read up to the 0xFF end marker. A stream other than 0, or a 17th element, fails
    // the whole call, and nothing is created.
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        if (e->stream != 0 || list.size() >= 16) return D3DERR_INVALIDCALL;
        list.push_back(*e);
    }
    Log("CreateVertexDeclaration", {static_cast<long long>(list.size())});
    *out = new FakeVertexDeclaration(SharedScript(), std::move(list));
    return D3D_OK;
}

HRESULT FakeDevice::SetVertexDeclaration(VertexDeclaration* declaration)
{
    Log("SetVertexDeclaration", {declaration ? 1 : 0});
    // The declaration is neither checked nor held.
    return D3D_OK;
}

HRESULT FakeDevice::SetStreamSource(DWORD stream, VertexBuffer*, unsigned offset, unsigned stride)
{
    Log("SetStreamSource", {stream, offset, stride});
    // Only stream 0 is accepted; the buffer is not held.
    return stream == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::SetIndices(IndexBuffer* buffer)
{
    Log("SetIndices", {buffer ? 1 : 0});
    return D3D_OK;
}

HRESULT FakeDevice::DrawIndexedPrimitive(PrimitiveType type, int baseVertex, unsigned, unsigned numVertices,
                                         unsigned startIndex, unsigned primitiveCount)
{
    Log("DrawIndexedPrimitive", {type, baseVertex, numVertices, startIndex, primitiveCount});
    // Only a zero primitive count is rejected.
    return primitiveCount ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::DrawIndexedPrimitiveUP(PrimitiveType type, unsigned, unsigned numVertices,
                                           unsigned primitiveCount, const void* indices, Format indexFormat,
                                           const void* vertices, unsigned stride)
{
    Log("DrawIndexedPrimitiveUP", {type, numVertices, primitiveCount, stride});
    // Pointers, 16-bit indices, a non-zero count and a non-zero stride are required.
    return indices && vertices && indexFormat == FMT_INDEX16 && primitiveCount && stride ? D3D_OK
                                                                                         : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::DrawPrimitiveUP(PrimitiveType type, unsigned primitiveCount, const void* vertices,
                                    unsigned stride)
{
    Log("DrawPrimitiveUP", {type, primitiveCount, stride});
    return vertices && primitiveCount && stride ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDevice::CreateVertexShader(const void* code, std::size_t size, VertexShader** out)
{
    if (!code || !out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The code must begin with the header text given here. The whole byte range is then kept in
    // the shader object.
    if (!IsContainer(code, size, "//!vlshader 1 vs")) return D3DERR_INVALIDCALL;
    Log("CreateVertexShader");
    *out = new FakeVertexShader(SharedScript(), std::string(static_cast<const char*>(code), size));
    return D3D_OK;
}

HRESULT FakeDevice::CreatePixelShader(const void* code, std::size_t size, PixelShader** out)
{
    if (!code || !out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!IsContainer(code, size, "//!vlshader 1 ps")) return D3DERR_INVALIDCALL;
    Log("CreatePixelShader");
    *out = new FakePixelShader(SharedScript(), std::string(static_cast<const char*>(code), size));
    return D3D_OK;
}

HRESULT FakeDevice::SetVertexShader(VertexShader* shader)
{
    Log("SetVertexShader", {shader ? 1 : 0});
    Replace(vertexShader_, shader);
    return D3D_OK;
}

HRESULT FakeDevice::SetPixelShader(PixelShader* shader)
{
    Log("SetPixelShader", {shader ? 1 : 0});
    Replace(pixelShader_, shader);
    return D3D_OK;
}

HRESULT FakeDevice::SetVertexShaderConstantF(unsigned start, const float* data, unsigned count)
{
    Log("SetVertexShaderConstantF", {start, count});
    const HRESULT hr = CheckRange(start, count, 256, data);
    // Only vertex float constants are stored, four floats per register: start 4 with count 2
    // writes floats 16 to 23. The other constant kinds are only range-checked.
    if (!Failed(hr)) std::memcpy(vsFloat_ + start * 4, data, sizeof(float) * 4 * count);
    return hr;
}

HRESULT FakeDevice::SetVertexShaderConstantI(unsigned start, const int* data, unsigned count)
{
    Log("SetVertexShaderConstantI", {start, count});
    return CheckRange(start, count, 16, data);
}

HRESULT FakeDevice::SetVertexShaderConstantB(unsigned start, const int* data, unsigned count)
{
    Log("SetVertexShaderConstantB", {start, count});
    return CheckRange(start, count, 16, data);
}

HRESULT FakeDevice::SetPixelShaderConstantF(unsigned start, const float* data, unsigned count)
{
    Log("SetPixelShaderConstantF", {start, count});
    // Pixel float constants stop at 224 registers, below the 256 for vertex shaders.
    return CheckRange(start, count, 224, data);
}

HRESULT FakeDevice::SetPixelShaderConstantI(unsigned start, const int* data, unsigned count)
{
    Log("SetPixelShaderConstantI", {start, count});
    return CheckRange(start, count, 16, data);
}

HRESULT FakeDevice::SetPixelShaderConstantB(unsigned start, const int* data, unsigned count)
{
    Log("SetPixelShaderConstantB", {start, count});
    return CheckRange(start, count, 16, data);
}

HRESULT FakeDevice::CreateQuery(QueryType type, Query** out)
{
    // Event queries are the only kind.
    if (!out || type != QUERYTYPE_EVENT) return D3DERR_INVALIDCALL;
    Log("CreateQuery");
    *out = new FakeQuery(SharedScript());
    return D3D_OK;
}

unsigned FakeDevice::GetAvailableTextureMem()
{
    const FakeScript& s = Script();
    // With reportMemory set, the reported free figures are summed. Otherwise the result is budget
    // minus used, floored at zero and truncated to unsigned.
    if (s.reportMemory) return s.reportedMemory.localFree + s.reportedMemory.nonLocalFree;
    return unsigned(s.budget - std::min(s.budget, s.used));
}

} // namespace d9
