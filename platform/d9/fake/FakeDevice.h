/*
 * Declares the device of the recording backend, which FakeFactory::CreateDevice builds from the
 * caller's present parameters and a shared FakeScript. The device keeps its own copies of the
 * parameters, the bindings the caller sets (render target, depth surface, eight texture stages,
 * two shaders) and the vertex shader float registers, so tests can read state back as well as the
 * call log. Objects it creates share the same script, so memory use and live-object counts across
 * the whole backend land in one place.
 */
#pragma once
// The device of the recording backend: checks arguments as Direct3D 9 does,
// writes every call into the script ("SetRenderState 7 1") and injects the
// script's faults. No pixels are made.
#include <memory>
#include "../D9Device.h"
#include "FakeObject.h"

namespace d9 {

// Declared only, because the device holds FakeSurface by pointer and this header need not include
// its definition.
class FakeSurface;

// Its reference count starts at 1 in FakeObject, so the pointer CreateDevice hands out is the
// caller's single reference, and the script's liveObjects count rises for as long as the device
// exists.
class FakeDevice : public FakeObject<Device> {
public:
    FakeDevice(std::shared_ptr<FakeScript> script, const PresentParameters& pp);

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(PresentParameters* pp) override;
    HRESULT Present() override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const Rect* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetViewport(const Viewport* viewport) override;
    HRESULT GetDeviceCaps(Caps* out) override;

    HRESULT SetRenderState(RenderState state, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, TextureStageState type, DWORD value) override;
    HRESULT SetSamplerState(DWORD stage, SamplerState type, DWORD value) override;
    HRESULT SetMaterial(const Material* material) override;
    HRESULT SetLight(DWORD index, const Light* light) override;
    HRESULT LightEnable(DWORD index, bool enable) override;
    HRESULT SetTransform(TransformState state, const float* matrix) override;

    HRESULT SetTexture(DWORD stage, Texture* texture) override;
    HRESULT CreateTexture(unsigned width, unsigned height, unsigned levels, DWORD usage, Format format, Pool pool,
                          Texture** out) override;
    HRESULT UpdateTexture(Texture* source, Texture* destination) override;

    HRESULT GetBackBuffer(Surface** out) override;
    HRESULT SetRenderTarget(DWORD index, Surface* surface) override;
    HRESULT GetDepthStencilSurface(Surface** out) override;
    HRESULT SetDepthStencilSurface(Surface* surface) override;
    HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, Format format, MultiSampleType ms,
                                      DWORD quality, bool discard, Surface** out) override;
    HRESULT CreateRenderTarget(unsigned width, unsigned height, Format format, MultiSampleType ms, DWORD quality,
                               bool lockable, Surface** out) override;
    HRESULT CreateOffscreenPlainSurface(unsigned width, unsigned height, Format format, Pool pool,
                                        Surface** out) override;
    HRESULT GetRenderTargetData(Surface* renderTarget, Surface* destination) override;
    HRESULT StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destinationRect,
                        TextureFilter filter) override;

    HRESULT CreateVertexBuffer(unsigned length, DWORD usage, Pool pool, VertexBuffer** out) override;
    HRESULT CreateIndexBuffer(unsigned length, DWORD usage, Format format, Pool pool, IndexBuffer** out) override;
    HRESULT CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override;
    HRESULT SetVertexDeclaration(VertexDeclaration* declaration) override;
    HRESULT SetStreamSource(DWORD stream, VertexBuffer* buffer, unsigned offset, unsigned stride) override;
    HRESULT SetIndices(IndexBuffer* buffer) override;
    HRESULT DrawIndexedPrimitive(PrimitiveType type, int baseVertex, unsigned minIndex, unsigned numVertices,
                                 unsigned startIndex, unsigned primitiveCount) override;
    HRESULT DrawIndexedPrimitiveUP(PrimitiveType type, unsigned minIndex, unsigned numVertices,
                                   unsigned primitiveCount, const void* indices, Format indexFormat,
                                   const void* vertices, unsigned stride) override;
    HRESULT DrawPrimitiveUP(PrimitiveType type, unsigned primitiveCount, const void* vertices,
                            unsigned stride) override;

    HRESULT CreateVertexShader(const void* code, std::size_t size, VertexShader** out) override;
    HRESULT CreatePixelShader(const void* code, std::size_t size, PixelShader** out) override;
    HRESULT SetVertexShader(VertexShader* shader) override;
    HRESULT SetPixelShader(PixelShader* shader) override;
    HRESULT SetVertexShaderConstantF(unsigned start, const float* data, unsigned count) override;
    HRESULT SetVertexShaderConstantI(unsigned start, const int* data, unsigned count) override;
    HRESULT SetVertexShaderConstantB(unsigned start, const int* data, unsigned count) override;
    HRESULT SetPixelShaderConstantF(unsigned start, const float* data, unsigned count) override;
    HRESULT SetPixelShaderConstantI(unsigned start, const int* data, unsigned count) override;
    HRESULT SetPixelShaderConstantB(unsigned start, const int* data, unsigned count) override;

    HRESULT CreateQuery(QueryType type, Query** out) override;
    unsigned GetAvailableTextureMem() override;

    // The vertex shader float registers as last set.
    const float* VertexRegisters() const { return vsFloat_; }

private:
    // Private, so no caller can delete the device or put it on the stack; it ends only in
    // FakeObject::Release, which deletes it when the count drops to zero.
    ~FakeDevice() override;
    // The values are the call's integer arguments, written after the name as in the header
    // comment's example.
    void Log(const char* name, std::initializer_list<long long> values = {});
    bool MakeDefaultSurfaces();
    void ReleaseBindings();
    // A template, so one helper serves each pointer type of slot declared below.
    template <class T> static void Replace(T*& slot, T* value);

    // Held by value, so later changes to the caller's structure do not reach the device.
    PresentParameters pp_;
    bool inScene_ = false;
    // Typed as the concrete FakeSurface, unlike the two bound slots below, which hold whatever
    // Surface the caller passes.
    FakeSurface* backBuffer_ = nullptr;
    FakeSurface* autoDepth_ = nullptr;
    Surface* renderTarget_ = nullptr;
    Surface* depthStencil_ = nullptr;
    // One slot per texture stage, indices 0 to 7.
    Texture* textures_[8] = {};
    VertexShader* vertexShader_ = nullptr;
    PixelShader* pixelShader_ = nullptr;
    // 256 registers of four floats each, 1024 in all; register r, component c sits at index r * 4
    // + c. All zero until set.
    float vsFloat_[256 * 4] = {};
};

} // namespace d9
