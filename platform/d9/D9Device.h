/*
 * Declares the abstract device through which graphics code makes its Direct3D 9 style calls; every
 * member is pure virtual, so all behaviour lives in a subclass. The calls cover frame control,
 * render, stage and sampler state, textures and surfaces, vertex and index geometry, shaders with
 * their constant registers, and queries. Each creation call hands back its new object through a
 * final pointer-to-pointer argument.
 */
#pragma once
#include "D9IndexBuffer.h"
#include "D9PixelShader.h"
#include "D9Query.h"
#include "D9Surface.h"
#include "D9Texture.h"
#include "D9VertexBuffer.h"
#include "D9VertexDeclaration.h"
#include "D9VertexShader.h"

namespace d9 {

// The Direct3D 9 device calls the graphic device module makes.
class Device : public Unknown {
public:
    virtual HRESULT TestCooperativeLevel() = 0;
    // The parameters go in by non-const pointer, so an implementation may write settings back into
    // them.
    virtual HRESULT Reset(PresentParameters* pp) = 0;
    virtual HRESULT Present() = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // rects holds count rectangles. colour, z and stencil are the values cleared to, on the
    // targets that flags selects.
    virtual HRESULT Clear(DWORD count, const Rect* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) = 0;
    virtual HRESULT SetViewport(const Viewport* viewport) = 0;
    virtual HRESULT GetDeviceCaps(Caps* out) = 0;

    virtual HRESULT SetRenderState(RenderState state, DWORD value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, TextureStageState type, DWORD value) = 0;
    virtual HRESULT SetSamplerState(DWORD stage, SamplerState type, DWORD value) = 0;
    virtual HRESULT SetMaterial(const Material* material) = 0;
    virtual HRESULT SetLight(DWORD index, const Light* light) = 0;
    virtual HRESULT LightEnable(DWORD index, bool enable) = 0;
    // Takes a bare float pointer, so the matrix's size and order depend on the caller matching
    // what the implementation reads.
    virtual HRESULT SetTransform(TransformState state, const float* matrix) = 0;

    virtual HRESULT SetTexture(DWORD stage, Texture* texture) = 0;
    // Usage and pool are fixed when the texture is made, together with its size and level count.
    virtual HRESULT CreateTexture(unsigned width, unsigned height, unsigned levels, DWORD usage, Format format,
                                  Pool pool, Texture** out) = 0;
    virtual HRESULT UpdateTexture(Texture* source, Texture* destination) = 0;

    virtual HRESULT GetBackBuffer(Surface** out) = 0;
    virtual HRESULT SetRenderTarget(DWORD index, Surface* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(Surface** out) = 0;
    virtual HRESULT SetDepthStencilSurface(Surface* surface) = 0;
    virtual HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, Format format, MultiSampleType ms,
                                              DWORD quality, bool discard, Surface** out) = 0;
    virtual HRESULT CreateRenderTarget(unsigned width, unsigned height, Format format, MultiSampleType ms,
                                       DWORD quality, bool lockable, Surface** out) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(unsigned width, unsigned height, Format format, Pool pool,
                                                Surface** out) = 0;
    // Both calls copy from the first surface argument into the second. StretchRect also takes a
    // rectangle for each side and a filter for scaling.
    virtual HRESULT GetRenderTargetData(Surface* renderTarget, Surface* destination) = 0;
    virtual HRESULT StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                                const Rect* destinationRect, TextureFilter filter) = 0;

    virtual HRESULT CreateVertexBuffer(unsigned length, DWORD usage, Pool pool, VertexBuffer** out) = 0;
    // Unlike a vertex buffer, an index buffer carries a Format for its index type.
    virtual HRESULT CreateIndexBuffer(unsigned length, DWORD usage, Format format, Pool pool, IndexBuffer** out) = 0;
    virtual HRESULT CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) = 0;
    virtual HRESULT SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    // offset and stride place the first vertex in the buffer and set the distance between
    // vertices.
    virtual HRESULT SetStreamSource(DWORD stream, VertexBuffer* buffer, unsigned offset, unsigned stride) = 0;
    virtual HRESULT SetIndices(IndexBuffer* buffer) = 0;
    // baseVertex is the only signed argument among the draw counts.
    virtual HRESULT DrawIndexedPrimitive(PrimitiveType type, int baseVertex, unsigned minIndex, unsigned numVertices,
                                         unsigned startIndex, unsigned primitiveCount) = 0;
    // The UP draws read indices and vertices from caller memory, not from buffers bound with
    // SetStreamSource and SetIndices. stride is the distance between vertices.
    virtual HRESULT DrawIndexedPrimitiveUP(PrimitiveType type, unsigned minIndex, unsigned numVertices,
                                           unsigned primitiveCount, const void* indices, Format indexFormat,
                                           const void* vertices, unsigned stride) = 0;
    virtual HRESULT DrawPrimitiveUP(PrimitiveType type, unsigned primitiveCount, const void* vertices,
                                    unsigned stride) = 0;

    // code is the whole content of a shader file (our text container).
    virtual HRESULT CreateVertexShader(const void* code, std::size_t size, VertexShader** out) = 0;
    virtual HRESULT CreatePixelShader(const void* code, std::size_t size, PixelShader** out) = 0;
    virtual HRESULT SetVertexShader(VertexShader* shader) = 0;
    virtual HRESULT SetPixelShader(PixelShader* shader) = 0;
    // Each constant setter writes count entries from data, starting at register start. Booleans
    // are passed as ints.
    virtual HRESULT SetVertexShaderConstantF(unsigned start, const float* data, unsigned count) = 0;
    virtual HRESULT SetVertexShaderConstantI(unsigned start, const int* data, unsigned count) = 0;
    virtual HRESULT SetVertexShaderConstantB(unsigned start, const int* data, unsigned count) = 0;
    virtual HRESULT SetPixelShaderConstantF(unsigned start, const float* data, unsigned count) = 0;
    virtual HRESULT SetPixelShaderConstantI(unsigned start, const int* data, unsigned count) = 0;
    virtual HRESULT SetPixelShaderConstantB(unsigned start, const int* data, unsigned count) = 0;

    virtual HRESULT CreateQuery(QueryType type, Query** out) = 0;
    // The one member that returns its value directly instead of an HRESULT.
    virtual unsigned GetAvailableTextureMem() = 0;
};

} // namespace d9
