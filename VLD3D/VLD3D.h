#pragma once
// The graphic device object: the one Direct3D 9 device of the engine,
// offered through IVLGraphicDevice, IVLGraphicDevice2D and IVLGraphicDevice3D.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "VLD3DHost.h"
#include "VLVideoCardInfo.h"
#include "platform/d9/D9Factory.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLPropertyUpdater.h"
#include "vlx/IVLTextureLimits.h"
#include "vlx/Singleton.h"

namespace vlx {

class IVLCriticalSection;
class IVLResourceTexture;
class VLD3DLight;
class VLD3DShaderSet;
class VLD3DTexture;
class VLD3DZStencilBuffer;
class VLD3DVertexBuffer;
class VLD3DVertexDeclaration;
class VLD3DShader;
class VLD3DPixelShader;
struct VLPropertyDesc;

// What VLD3D::Apply2DStates applies.
struct VL2DStates {
    bool textureAlpha = false;
    bool vertexAlpha = false;
    bool textured = false;
    bool stencilTest = false;
    u32 stencilRef = 0;
    bool depthTest = false;
    bool depthWrite = false;
    u32 alphaRef = 0;
    VLD3DPixelShader* pixelShader = nullptr;

    bool operator==(const VL2DStates& o) const
    {
        return textureAlpha == o.textureAlpha && vertexAlpha == o.vertexAlpha && textured == o.textured &&
               stencilTest == o.stencilTest && stencilRef == o.stencilRef && depthTest == o.depthTest &&
               depthWrite == o.depthWrite && alphaRef == o.alphaRef && pixelShader == o.pixelShader;
    }
};

// A stretch of the frame's 2D quads drawn with one set of states and one
// texture (held by a reference while it waits), from its first quad to the
// next stretch's first.
struct VL2DRun {
    VL2DStates states;
    d9::Texture* texture = nullptr;
    std::size_t firstQuad = 0;
};

// One vertex of the 2D drawing (standard declaration 1), 24 bytes.
struct VL2DVertex {
    float x, y, z;
    u32 colour;
    float u, v;
};

class VLD3D : public IVLGraphicDevice3D,
              public IVLTextureLimits,
              public IVLPropertyUpdater,
              public Singleton<VLD3D> {
public:
    // Makes the Direct3D object for a device window; tests install the fake.
    typedef std::function<d9::Factory*(void* sdlWindow)> FactoryMaker;

    explicit VLD3D(IVLUnknown* core);
    virtual ~VLD3D();

    // Test seams: the Direct3D object maker and the host services.
    void SetFactoryMaker(FactoryMaker maker) { factoryMaker_ = std::move(maker); }
    void SetHost(std::unique_ptr<VLD3DHost> host) { host_ = std::move(host); }
    VLD3DHost* Host() const { return host_.get(); }

    // IVLUnknown: the device's own face answers no id; queries go through the module.
    int QueryInterface(const u64* id, void** out) override;

    // IVLPropertyUpdater
    void OnPropertyChanged(const VLPropertyDesc* desc) override;

    // IVLGraphicDevice
    int GetClearFlags() override;
    int SetClearTarget(int flag) override;
    int GetClearTarget() override;
    int BeginScene(int frameFlags) override;
    int EndScene() override;
    int Clear() override;
    int Present() override;
    const VLRect4* GetScreenRect() override;
    int SetViewport(const VLRect4* rect) override;
    int CaptureScreen(void* dst, bool opaque) override;
    int Reset() override;
    int GetAdapterDescription(std::string* out) override;
    int SetScreenMode(const VLScreenMode* mode) override;
    const VLScreenMode* GetScreenMode() override;
    const std::vector<VLScreenMode>* GetScreenModes() override;
    int GetVideoMemory(VLVideoMemory* out) override;

    // IVLGraphicDevice2D
    int CreateTexture(const VLTextureDesc* desc, IVLTexture** out) override;
    int SetTexture(int stage, IVLResourceTexture* texture) override;
    int Draw2D(const VLDraw2DParams* params) override;
    int DrawLine2D(const int (*from)[2], const int (*to)[2], u32 colour) override;
    int DrawRect2D(const int (*rect)[4], u32 colour, IVLPixelShader* shader) override;
    int DrawTriangle2D(const int (*points)[6], u32 colour) override;
    int SetRenderTarget(IVLTexture* texture) override;
    int LoadPixelShader(const std::string* path, IVLPixelShader** out) override;

    // IVLGraphicDevice3D
    int CreateLight(IVLLight** out) override;
    const VLFloat16* GetTransform(int kind) override;
    int SetTransform(int kind, const VLFloat16* m) override;
    int SetBoneMatrices(const VLFloat16* m, unsigned count) override;
    int DrawLine3D(const VLFloat6* fromTo, u32 colour, int flags) override;
    int DrawShadowVolume(VLIndexBuffer* ib, const void* vertices, unsigned count, unsigned stride) override;
    int DrawShadowVolumeBuffer(VLIndexBuffer* ib, IVLVertexBuffer* vb) override;
    int FillScreen(u32 colour) override;
    int SetMultisample(int level) override;
    int GetCapabilities() override;

    int DrawIndexedUser(const u16* indices, unsigned indexCount, const void* vertices, unsigned vertexCount,
                        unsigned stride) override;
    int DrawIndexedTemp(VLIndexBuffer* ib, const void* vertices, unsigned vertexCount, unsigned stride,
                        IVLVertexDeclaration* decl) override;
    int DrawIndexed(VLIndexBuffer* ib, IVLVertexBuffer* vb, IVLVertexDeclaration* decl) override;
    int GetZStencilBuffer(IVLZStencilBuffer** out) override;
    int SetZStencilBuffer(IVLZStencilBuffer* buffer) override;
    int ClearZStencil(IVLZStencilBuffer* buffer, bool depth, bool stencil) override;
    int CopyZStencil(IVLZStencilBuffer* source, IVLZStencilBuffer* destination, bool depth, bool stencil) override;
    int SetRenderStates(const VLRenderStates* states) override;
    int LoadVertexShader(const std::string* path, IVLVertexShader** out) override;
    int CreateVertexBuffer(int unused, unsigned count, unsigned stride, const VLVertexFormat* format,
                           IVLVertexBuffer** out) override;
    int ReleaseVertexBuffer(IVLVertexBuffer* vb) override;
    int CreateIndexBuffer(int unused, unsigned count, VLIndexBuffer** out) override;
    int ReleaseIndexBuffer(VLIndexBuffer* ib) override;
    int FillIndexBuffer(const u16* src, unsigned count, VLIndexBuffer* ib) override;
    int FillVertexBuffer(const void* src, unsigned count, unsigned stride, IVLVertexBuffer* vb) override;
    int CreateVertexDeclaration(const VLVertexFormat* format, IVLVertexDeclaration** out) override;
    int SetFog(u32 colour, float start, float end) override;
    int SelectLights(const VLFloat3* position) override;

    // The largest width and height CreateTexture makes, whatever more the card could.
    static constexpr int kMaxTextureSide = 2048;

    // IVLTextureLimits: the side CreateTexture accepts once a card was taken
    // (every card taken reaches it).
    int GetMaxTextureSide() override { return std::min(maxTextureSize_, kMaxTextureSide); }

    // Module stages (Part of the module object's Init and Release).
    int RegisterSettings();
    // Lets go of the settings' property rows, which point into this object.
    void ForgetSettings();
    int CreateDevice();
    int ReleaseDevice();
    int ResetDevice();
    void LogError(const std::string& message, d9::HRESULT hr);
    void LogWarning(const std::string& message);

    // Used by the device's objects.
    d9::Device* D3DDevice() const { return device_; }
    IVLCriticalSection* DeviceLock() const { return lock_; }
    bool VertexShadersUsable() const;
    bool PixelShadersUsable() const;
    void RemoveLight(VLD3DLight* light);
    void RemoveZStencilBuffer(VLD3DZStencilBuffer* buffer);
    d9::Texture* CreateDeviceTexture(unsigned width, unsigned height, d9::DWORD usage, d9::Format format,
                                     d9::Pool pool, bool mipmaps, u32* countedBytes);
    d9::Surface* CreateDepthSurface(unsigned width, unsigned height);
    int EnsureVideoMemory(u32 bytes);
    const VLVideoCardInfo& VideoCard() const { return card_; }
    int IdentifyVideoCard(int adapter, VLVideoCardInfo* record);
    void UploadLight(unsigned slot, VLD3DLight* light);
    // Draws the quads that Draw2D keeps waiting, in the order of the calls,
    // each run with its own states and texture; every other entry point that
    // draws or changes device state calls it first. Only the thread that made the device draws: a texture filled
    // on another thread races with the frame anyway and leaves the batch be.
    void FlushPendingQuads();
    // Quads waiting in the batch (tests).
    std::size_t PendingQuads() const { return batch_.size() / 4; }
    // The 2D vertex ring's size and where its next batch goes, in vertices (tests).
    std::size_t QuadRingCapacity() const { return quadVertexCapacity_; }
    std::size_t QuadRingUsed() const { return quadVertexUsed_; }

    // Settings, in the order of registration.
    struct Settings {
        bool fullscreen = true;
        s32 antialiasing = 0;
        bool stencilShadow = true;
        bool hardwareVertices = true;
        bool frameBuffering = true;
        bool hardwareSkinning = true;
        s32 adapter = 0;
        bool vertexShader = true;
        bool pixelShader = true;
        s32 deviceType = 1;
        s32 memoryLimit = 0;
        bool vsync = false;
    };
    Settings& GetSettings() { return settings_; }
    // Test views of internal state.
    int StateMode() const { return stateMode_; }
    const VLRenderStates& CurrentRenderStates() const { return renderStates_; }
    const float* MaterialConstants() const { return materialConstants_; }
    const float* FogConstants() const { return fogConstants_; }
    const std::vector<VLD3DLight*>& SelectedLights() const { return selected_; }
    unsigned NormalMapLightCount() const { return normalMapLights_; }
    unsigned MaxLights() const { return maxLights_; }
    const d9::PresentParameters& PresentParameters() const { return pp_; }
    VLD3DShaderSet* ShaderSet() const { return shaders_.get(); }
    std::size_t ZStencilPoolSize() const { return pool_ ? pool_->size() : 0; }
    bool DepthHasStencil() const { return depthHasStencil_; }
    // Render, stage and sampler state requests answered by the cache, and those sent to the device.
    u64 StateCacheHits() const { return stateHits_; }
    u64 StateCacheSends() const { return stateSends_; }

    // 2D and 3D state application (frame and render-state cache).
    int Apply2DStates(const VL2DStates* s);
    int FlushRenderStates(bool skinned, bool fixedFunction);
    void SetTextureStageCount(int count);

private:
    void SetDefaultStates();
    void SendRenderState(int index, d9::DWORD value);
    void SetRenderStateTable(const d9::DWORD* table);
    void SendStageState(int stage, int index, d9::DWORD value);
    void SendSamplerState(int stage, int index, d9::DWORD value);
    void SendMaterial(const d9::Material& material, bool always);
    int ApplyScreenMode();
    void ProbeMultisample();
    int LowerMultisample(int level) const;
    void EnumerateScreenModes();
    bool IsResolutionSupported(int width, int height) const;
    void ApplyRequestedSize();
    int OpenDirectDraw();
    void ReleaseStandardDeclarations();
    bool CreateStandardDeclarations();
    void SwitchRenderTarget(d9::Surface* surface, bool texture);
    void ApplyViewport();
    void AddQuad(const VLPoint2D& dest, const VLRect2D& source, const s32* textureSize, u32 colour,
                 const float* scale, float angle, float depth);
    void Queue2DRun(const VL2DStates& states);
    // Writes the batch behind the last one in the 2D vertex ring; false when
    // the ring cannot be made or written.
    bool Upload2DVertices(std::size_t* firstVertex);
    // Draws each queued run as its range of the batch written at firstVertex.
    void Draw2DRuns(std::size_t firstVertex);
    // Forgets the queued quads and runs, and the runs' textures.
    void Clear2DQueue();
    void Release2DBuffers();
    void FlushQuads();
    void MapPoint(float x, float y, float* outX, float* outY) const;
    void DrawShadowPasses(VLIndexBuffer* ib, d9::VertexBuffer* vb, unsigned vertexCount, unsigned stride,
                          bool skinned);
    // A system-memory vertex buffer holding count vertices of stride bytes,
    // for one draw; null when there is nothing to draw or the buffer cannot
    // be made or filled. The device keeps it: the caller does not release it.
    d9::VertexBuffer* FilledTempBuffer(const void* vertices, unsigned count, unsigned stride);
    void ReleaseTempBuffer();
    void UploadTransformConstants(int kind);
    void ChooseShaders(bool skinned, bool fixedFunction);
    void BindVertexShader(VLD3DShader* shader, unsigned lights);
    void UploadSelectedLights(bool disableOthers);
    d9::VertexDeclaration* StandardDeclaration(int index) const { return standardDecls_[index]; }
    void BindDeclaration(IVLVertexDeclaration* decl);
    d9::Format TextureFormat(s32 format) const;

    IVLUnknown* core_;
    std::vector<u64> registeredSettings_;
    std::unique_ptr<VLD3DHost> host_;
    FactoryMaker factoryMaker_;
    Settings settings_;

    // Device creation and screen modes.
    d9::Factory* d3d_ = nullptr;
    d9::Device* device_ = nullptr;
    d9::PresentParameters pp_;
    void* window_ = nullptr;
    d9::Format displayFormat_ = d9::FMT_X8R8G8B8;
    d9::Format backBufferFormat_ = d9::FMT_A8R8G8B8;
    d9::Format depthFormat_ = d9::FMT_D16;
    bool depthHasStencil_ = false;
    bool multisample_[17] = {};
    std::vector<VLScreenMode> screenModes_;
    int caps_ = 0;
    int maxTextureSize_ = 0;
    bool shaderModel2_ = false;
    unsigned osMajor_ = 0;
    bool directDraw_ = false;
    unsigned directDrawAdapter_ = 0;
    d9::Query* frameQuery_ = nullptr;
    std::unique_ptr<std::set<VLD3DZStencilBuffer*>> pool_;
    d9::Surface* defaultDepth_ = nullptr;
    VLScreenMode requested_;
    VLScreenMode current_;
    IVLCriticalSection* lock_ = nullptr;
    VLVideoCardInfo card_;
    d9::Caps d3dCaps_;

    // Frame and render-state cache.
    d9::DWORD renderCache_[31] = {};
    d9::DWORD stageCache_[8][6] = {};
    d9::DWORD samplerCache_[8][3] = {};
    d9::Material lastMaterial_;
    VLRenderStates renderStates_;
    float materialConstants_[16] = {};
    int stateMode_ = 0;
    int textureStages_ = 0;
    int frameFlags_ = 0;
    bool inScene_ = false;
    int clearTarget_ = 1;
    VLRect4 viewport_ = {0, 0, 0, 0};
    VLRect4 screenRect_ = {0, 0, 0, 0}; // what GetScreenRect hands out: the back buffer's rectangle
    bool wholeTarget_ = false;
    bool fogEnabled_ = false;
    u32 fogColour_ = 0;
    float fogStart_ = 0, fogEnd_ = 0;
    float fogConstants_[4] = {0, 0, 0, 0};
    u64 stateHits_ = 0;
    u64 stateSends_ = 0;

    // Textures and render targets.
    IVLResourceTexture* stageObjects_[8] = {};

    // Buffers and declarations.
    d9::VertexDeclaration* standardDecls_[7] = {};
    d9::VertexBuffer* tempVertices_ = nullptr;
    std::uint64_t tempVertexBytes_ = 0;

    // Shaders and transforms.
    std::unique_ptr<VLD3DShaderSet> shaders_;
    float transforms_[130][16];

    // Lights.
    std::vector<VLD3DLight*> lights_;
    bool lightsDirty_ = false;
    unsigned maxLights_ = 8;
    std::vector<VLD3DLight*> selected_;
    struct LightCandidate {
        VLD3DLight* light;
        float distance;
    };
    std::vector<LightCandidate> lightCandidates_;
    unsigned normalMapLights_ = 0;
    float lastSelection_[3] = {0, 0, 0};

    // 2D drawing: the batch and its runs keep their capacity, so a steady
    // frame allocates nothing. The batch's vertices go to the device once, in
    // a ring of vertices that each run draws a range of; quadVertexUsed_ is
    // where the next batch goes.
    std::vector<VL2DVertex> batch_;
    std::vector<VL2DRun> runs_;
    d9::VertexBuffer* quadVertices_ = nullptr;
    std::size_t quadVertexCapacity_ = 0;
    std::size_t quadVertexUsed_ = 0;
    d9::IndexBuffer* quadIndices_ = nullptr;
    bool drawing2D_ = false;
    d9::Texture* stageTextures_[8] = {};
    std::thread::id deviceThread_;

    // Depth-stencil pool.
    VLD3DZStencilBuffer* currentZStencil_ = nullptr;
};

} // namespace vlx
