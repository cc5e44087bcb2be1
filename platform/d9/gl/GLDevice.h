#pragma once
#include <cstdint>
#include <map>
#include "../D9Device.h"
#include "GLBuffer.h"
#include "GLRefCounted.h"
#include "GLShader.h"
#include "GLSurface.h"
#include "GLTexture.h"
#include "GLVertexDeclaration.h"

namespace d9 {

// The device on OpenGL 3.3 core. Every image of ours is kept top row first,
// as Direct3D keeps it. A clear of the whole back buffer and its automatic
// depth-stencil surface moves them into the window's framebuffer (rows
// bottom-up) when the window has the back buffer's size and format: the
// frames are drawn straight there and Present only swaps. Anything that needs
// the back buffer or that depth-stencil surface as a surface of ours first
// copies them into our renderbuffers, where the frame goes on; Present then
// stretches the back buffer, upside down, onto the window. A program that
// reads or draws over a frame it presented has its later frames kept in our
// renderbuffers, as a window's pixels after a swap are kept by some drivers only.
class GLDevice : public GLRefCounted<Device> {
public:
    static HRESULT Create(GLContext* context, PresentParameters* pp, GLDevice** out);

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

    // Test hook: reads the stencil values of the current depth-stencil
    // surface, top row first (width x height bytes).
    bool ReadStencil(unsigned width, unsigned height, unsigned char* out);

private:
    explicit GLDevice(GLContext* context) : GLRefCounted(context) {}
    ~GLDevice() override;

    enum class Cooperative { OK, LOST, NOT_RESET };
    struct Registers {
        float f[256 * 4];
        int i[16 * 4];
        int b[16 * 4];
        // The buffer behind starts undefined: the first draw sends the whole file.
        bool dirty = true;
    };

    bool ApplyPresentParameters(const PresentParameters& pp);
    // D3D_OK, or E_FAIL when GL reported an error during the present.
    HRESULT PresentResult();
    void SetDefaultState();
    // clearsBackBuffer: the caller is about to clear the whole back buffer and
    // its depth-stencil, which may then move into the window.
    bool BindDrawFramebuffer(bool clearsBackBuffer = false);
    bool WindowCanHoldBackBuffer() const;
    // Copies the back buffer and the automatic depth-stencil surface out of
    // the window into their renderbuffers, where the frame goes on.
    void MoveBackBufferOutOfWindow();
    // GL's first row of the viewport in the bound draw framebuffer.
    GLint ViewportRow() const;
    void ApplyRenderStates();
    void ApplySamplers();
    bool UseProgram(bool hasColour);
    // The fixed-function and epilogue uniforms of the program just bound, at its locations.
    void SendUniforms(const GLint* loc, bool hasColour);
    // The fixed-function fragment program for the current stage and alpha states, made on first use.
    GLuint FixedPixelShader();
    void UploadRegisters(Registers& r, GLuint ubo, unsigned floats, GLuint binding);
    void BindVertexInput(GLuint buffer, std::size_t offset, unsigned stride);
    void BindTextures();
    // Framebuffer, states, samplers, textures and program for a draw; false when it cannot go on.
    bool PrepareDraw();
    void TargetSize(unsigned* width, unsigned* height) const;
    void AttachToFramebuffer(GLuint fbo, GLSurface* surface, bool colour);
    template <class T> static void Replace(T*& slot, T* value);

    PresentParameters pp_;
    Cooperative cooperative_ = Cooperative::OK;
    bool inScene_ = false;
    GLSurface* backBuffer_ = nullptr;
    GLSurface* autoDepth_ = nullptr;
    GLSurface* renderTarget_ = nullptr;
    GLSurface* depthStencil_ = nullptr;
    GLuint fbo_ = 0, readFbo_ = 0, drawFbo2_ = 0, resolveRb_ = 0;
    unsigned resolveWidth_ = 0, resolveHeight_ = 0;
    // The back buffer's and the automatic depth-stencil's pixels are in the
    // window's framebuffer, not in their renderbuffers.
    bool inWindow_ = false;
    // The window was swapped since the back buffer's last clear there.
    bool swappedInWindow_ = false;
    // Frames no longer move into the window: the program kept using one it had presented.
    bool framesOutOfWindow_ = false;
    // The bound draw framebuffer is the window's: rows run bottom-up.
    bool drawingToWindow_ = false;
    bool framebufferDirty_ = true;
    bool framebufferComplete_ = false;
    bool stateDirty_ = true;
    bool samplersDirty_ = true;
    // The fixed-function and epilogue uniforms last sent, and to which program.
    bool uniformsDirty_ = true;
    GLuint uniformProgram_ = 0;
    unsigned uniformEpoch_ = 0;
    bool uniformHasColour_ = false;
    DWORD rs_[RS_COUNT] = {};
    DWORD tss_[8][TSS_COUNT] = {};
    DWORD samp_[8][SAMP_COUNT] = {};
    GLuint samplers_[8] = {};
    GLTexture* textures_[8] = {};
    Material material_;
    Light lights_[8];
    bool lightOn_[8] = {};
    float world_[16], view_[16], proj_[16];
    Viewport viewport_;
    GLVertexDeclaration* declaration_ = nullptr;
    GLVertexBuffer* stream_ = nullptr;
    unsigned streamOffset_ = 0, streamStride_ = 0;
    GLIndexBuffer* indices_ = nullptr;
    GLVertexShader* vertexShader_ = nullptr;
    GLPixelShader* pixelShader_ = nullptr;
    Registers vsRegisters_ = {};
    Registers psRegisters_ = {};
    GLuint vsUbo_ = 0, psUbo_ = 0;
    GLuint ffVertex_ = 0, ffPixel_ = 0;
    std::map<std::uint32_t, GLuint> ffPixelShaders_;
    bool incompleteLogged_ = false;
};

} // namespace d9
