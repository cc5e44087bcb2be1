// The frame and the render-state cache.
#include <algorithm>
#include <cstring>
#include <vector>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DPixelShader.h"
#include "VLD3DShaderSet.h"

namespace vlx {

namespace {

using namespace d9;

// The render states whose last sent values the cache keeps; CacheIndex and the three state tables
// below must list them in this same order.
const RenderState kCachedStates[31] = {
    RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILREF, RS_STENCILPASS, RS_STENCILFAIL, RS_STENCILZFAIL,
    RS_STENCILMASK, RS_STENCILWRITEMASK, RS_ALPHATESTENABLE, RS_ALPHAREF, RS_ALPHAFUNC, RS_ALPHABLENDENABLE,
    RS_SRCBLEND, RS_DESTBLEND, RS_ZENABLE, RS_ZWRITEENABLE, RS_DEPTHBIAS, RS_ZFUNC, RS_FOGENABLE, RS_FOGCOLOR,
    RS_FOGSTART, RS_FOGEND, RS_FILLMODE, RS_LIGHTING, RS_CULLMODE, RS_CLIPPING, RS_COLORWRITEENABLE,
    RS_MULTISAMPLEANTIALIAS, RS_INDEXEDVERTEXBLENDENABLE, RS_VERTEXBLEND, RS_DIFFUSEMATERIALSOURCE};

enum CacheIndex {
    C_STENCILENABLE, C_STENCILFUNC, C_STENCILREF, C_STENCILPASS, C_STENCILFAIL, C_STENCILZFAIL, C_STENCILMASK,
    C_STENCILWRITEMASK, C_ALPHATESTENABLE, C_ALPHAREF, C_ALPHAFUNC, C_ALPHABLENDENABLE, C_SRCBLEND, C_DESTBLEND,
    C_ZENABLE, C_ZWRITEENABLE, C_DEPTHBIAS, C_ZFUNC, C_FOGENABLE, C_FOGCOLOR, C_FOGSTART, C_FOGEND, C_FILLMODE,
    C_LIGHTING, C_CULLMODE, C_CLIPPING, C_COLORWRITEENABLE, C_MULTISAMPLEANTIALIAS, C_INDEXEDVERTEXBLEND,
    C_VERTEXBLEND, C_DIFFUSEMATERIALSOURCE
};

// Float render states such as depth bias and fog range travel as DWORDs, so the float's bit
// pattern is copied, not converted: 1.0f gives 0x3F800000.
DWORD Bits(float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// What SetDefaultStates writes straight to the device and the cache, one entry per kCachedStates
// slot.
const DWORD kCreationStates[31] = {
    0, CMP_ALWAYS, 0, STENCILOP_KEEP, STENCILOP_KEEP, STENCILOP_KEEP, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0, 0, CMP_ALWAYS, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, ZB_TRUE, 1, 0, CMP_LESSEQUAL,
    0, 0, 0x00000000u /* 0.0 */, 0x3F800000u /* 1.0 */, FILL_SOLID, 0, CULL_CCW, 1, 15, 0, 0, VBF_DISABLE,
    MCS_COLOR1};
// Loaded by Apply2DStates only when the previous flush was not 2D; later calls change single
// entries through the cache.
const DWORD k2DStates[31] = {
    0, CMP_NEVER, 0, STENCILOP_KEEP, STENCILOP_KEEP, STENCILOP_KEEP, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0, 0, CMP_ALWAYS, 0, BLEND_ONE, BLEND_ZERO, ZB_FALSE, 0, 0, CMP_LESSEQUAL,
    0, 0, 0, 0, FILL_SOLID, 0, CULL_NONE, 0, 15, 0, 0, VBF_DISABLE, MCS_COLOR1};
// Loaded by FlushRenderStates only when the previous flush was not 3D; the per-material settings
// are then sent on top of it.
const DWORD k3DStates[31] = {
    0, CMP_NEVER, 0, STENCILOP_KEEP, STENCILOP_KEEP, STENCILOP_KEEP, 0xFFFFFFFFu, 0xFFFFFFFFu,
    0, 0, CMP_ALWAYS, 0, BLEND_ONE, BLEND_ZERO, ZB_TRUE, 1, 0, CMP_LESSEQUAL,
    0, 0, 0, 0, FILL_SOLID, 1, CULL_CCW, 1, 15, 1, 0, VBF_DISABLE, MCS_COLOR1};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

ColorValue Colour(const float* rgba) { return ColorValue{rgba[0], rgba[1], rgba[2], rgba[3]}; }

// Exact float comparison: only bit-equal components count as unchanged, apart from 0 and -0.
bool SameColour(const ColorValue& a, const ColorValue& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

// Skips the device call when the cache already holds the value. This works only while every device
// change to a cached state goes through here or through SetDefaultStates, which seeds cache and
// device together.
void VLD3D::SendRenderState(int index, DWORD value)
{
    if (renderCache_[index] == value) {
        ++stateHits_;
        return;
    }
    ++stateSends_;
    renderCache_[index] = value;
    device_->SetRenderState(kCachedStates[index], value);
}

void VLD3D::SetRenderStateTable(const DWORD* table)
{
    for (int i = 0; i < 31; ++i) SendRenderState(i, table[i]);
}

// The index is an offset from TSS_COLOROP: 0 colour op, 1 and 2 colour args, 3 alpha op, 4 and 5
// alpha args, as SetDefaultStates lays them out.
void VLD3D::SendStageState(int stage, int index, DWORD value)
{
    if (stageCache_[stage][index] == value) {
        ++stateHits_;
        return;
    }
    ++stateSends_;
    stageCache_[stage][index] = value;
    device_->SetTextureStageState(DWORD(stage), static_cast<TextureStageState>(TSS_COLOROP + index), value);
}

// The index picks 0 minify, 1 mip and 2 magnify filters; stage must be under 8, the size
// SetDefaultStates fills.
void VLD3D::SendSamplerState(int stage, int index, DWORD value)
{
    static const SamplerState kStates[3] = {SAMP_MINFILTER, SAMP_MIPFILTER, SAMP_MAGFILTER};
    if (samplerCache_[stage][index] == value) {
        ++stateHits_;
        return;
    }
    ++stateSends_;
    samplerCache_[stage][index] = value;
    device_->SetSamplerState(DWORD(stage), kStates[index], value);
}

void VLD3D::SendMaterial(const Material& material, bool always)
{
    // Only diffuse, ambient and emissive are compared, so with always false a material that
    // differs only in specular or power is not sent.
    if (!always && SameColour(material.diffuse, lastMaterial_.diffuse) &&
        SameColour(material.ambient, lastMaterial_.ambient) && SameColour(material.emissive, lastMaterial_.emissive))
        return;
    device_->SetMaterial(&material);
    lastMaterial_ = material;
}

// Writes to the device directly instead of through the Send helpers, so whatever the caches held
// before, cache and device agree afterwards.
void VLD3D::SetDefaultStates()
{
    Material material;
    material.diffuse = material.ambient = ColorValue{1, 1, 1, 0.5f};
    material.specular = material.emissive = ColorValue{0, 0, 0, 0.5f};
    material.power = 0;
    SendMaterial(material, true);
    for (int i = 0; i < 31; ++i) {
        renderCache_[i] = kCreationStates[i];
        device_->SetRenderState(kCachedStates[i], kCreationStates[i]);
    }
    for (int stage = 0; stage < 8; ++stage) {
        // Stage 0 modulates texture with the current colour; every later stage is disabled.
        const DWORD op = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
        const DWORD values[6] = {op, TA_TEXTURE, TA_CURRENT, op, TA_TEXTURE, TA_CURRENT};
        for (int i = 0; i < 6; ++i) {
            stageCache_[stage][i] = values[i];
            device_->SetTextureStageState(DWORD(stage), static_cast<TextureStageState>(TSS_COLOROP + i), values[i]);
        }
    }
    // Matches the stage 0 modulate just written.
    textureStages_ = 1;
    for (int stage = 0; stage < 8; ++stage) {
        const DWORD values[3] = {TEXF_LINEAR, TEXF_POINT, TEXF_LINEAR};
        static const SamplerState kStates[3] = {SAMP_MINFILTER, SAMP_MIPFILTER, SAMP_MAGFILTER};
        for (int i = 0; i < 3; ++i) {
            samplerCache_[stage][i] = values[i];
            device_->SetSamplerState(DWORD(stage), kStates[i], values[i]);
        }
    }
    // These states are outside the cache and are set only here.
    device_->SetRenderState(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
    device_->SetRenderState(RS_FOGVERTEXMODE, FOG_LINEAR);
    if (d3dCaps_.rasterCaps & PRASTERCAPS_FOGRANGE) device_->SetRenderState(RS_RANGEFOGENABLE, 1);
    for (int stage = 0; stage < 8; ++stage) {
        device_->SetSamplerState(DWORD(stage), SAMP_ADDRESSU, TADDRESS_CLAMP);
        device_->SetSamplerState(DWORD(stage), SAMP_ADDRESSV, TADDRESS_CLAMP);
    }
}

// Clamps to 0 or 1: a count of 3 becomes 1 and modulates with the texture, 0 selects argument 2,
// the current colour, so the texture is ignored. Only the stage 0 colour and alpha ops change.
void VLD3D::SetTextureStageCount(int count)
{
    if (count > 1) count = 1;
    if (count < 0) count = 0;
    const DWORD op = count == 1 ? TOP_MODULATE : TOP_SELECTARG2;
    SendStageState(0, 0, op);
    SendStageState(0, 3, op);
    textureStages_ = count;
}

int VLD3D::FlushRenderStates(bool skinned, bool fixedFunction)
{
    if (!device_) return 1;
    // Pending quads are drawn with the states in force when they were queued, so they must go out
    // before anything changes.
    FlushPendingQuads();
    const VLRenderStates& rs = renderStates_;
    // stateMode_ 2 marks a 3D flush and 1 a 2D one. Transforms and the full 3D table are reloaded
    // only on a switch from another mode, so consecutive 3D flushes send just the differences.
    if (stateMode_ != 2) {
        device_->SetTransform(TS_VIEW, transforms_[0]);
        device_->SetTransform(TS_PROJECTION, transforms_[1]);
        device_->SetTransform(TS_WORLD, transforms_[2]);
        SetRenderStateTable(k3DStates);
    }
    SetTextureStageCount(rs.textureCount);

    Material material;
    material.diffuse = Colour(rs.diffuse);
    material.ambient = Colour(rs.ambient);
    material.specular = Colour(rs.specular);
    material.emissive = Colour(rs.emissive);
    material.power = rs.shininess;
    SendMaterial(material, false);

    switch (rs.stencilMode) {
    case VL_STENCIL_WRITE:
    case VL_STENCIL_TEST_EQUAL: {
        const bool write = rs.stencilMode == VL_STENCIL_WRITE;
        SendRenderState(C_STENCILENABLE, 1);
        SendRenderState(C_STENCILFUNC, write ? CMP_ALWAYS : CMP_EQUAL);
        SendRenderState(C_STENCILPASS, write ? STENCILOP_REPLACE : STENCILOP_KEEP);
        SendRenderState(C_STENCILFAIL, STENCILOP_KEEP);
        SendRenderState(C_STENCILZFAIL, STENCILOP_KEEP);
        SendRenderState(C_STENCILMASK, 0xFFFFFFFFu);
        SendRenderState(C_STENCILWRITEMASK, 0xFFFFFFFFu);
        SendRenderState(C_STENCILREF, DWORD(rs.stencilRef));
        break;
    }
    case VL_STENCIL_INCREMENT:
    case VL_STENCIL_DECREMENT:
        SendRenderState(C_STENCILENABLE, 1);
        SendRenderState(C_STENCILFUNC, CMP_EQUAL);
        SendRenderState(C_STENCILPASS, rs.stencilMode == VL_STENCIL_INCREMENT ? STENCILOP_INCR : STENCILOP_DECR);
        SendRenderState(C_STENCILFAIL, STENCILOP_KEEP);
        SendRenderState(C_STENCILZFAIL, STENCILOP_KEEP);
        SendRenderState(C_STENCILMASK, 0x80);
        SendRenderState(C_STENCILWRITEMASK, 0x7F);
        SendRenderState(C_STENCILREF, 0x80);
        break;
    default:
        // With bit 0 of the frame flags set, or for a material that neither receives shadows nor
        // writes depth, stencil is off. Otherwise each pixel drawn writes 128 for a shadow
        // receiver and 0 for anything else.
        if ((frameFlags_ & 1) || (!rs.shadowReceiver && !rs.depthWrite)) {
            SendRenderState(C_STENCILENABLE, 0);
        } else {
            SendRenderState(C_STENCILENABLE, 1);
            SendRenderState(C_STENCILFUNC, CMP_ALWAYS);
            SendRenderState(C_STENCILPASS, STENCILOP_REPLACE);
            SendRenderState(C_STENCILFAIL, STENCILOP_KEEP);
            SendRenderState(C_STENCILZFAIL, STENCILOP_KEEP);
            SendRenderState(C_STENCILWRITEMASK, 0xFFFFFFFFu);
            SendRenderState(C_STENCILREF, rs.shadowReceiver ? 128u : 0u);
        }
        break;
    }

    // With invertAlpha a pixel passes when its alpha is below the reference instead of at or above
    // it.
    if (rs.alphaTest) {
        SendRenderState(C_ALPHATESTENABLE, 1);
        SendRenderState(C_ALPHAREF, DWORD(rs.alphaRef));
        SendRenderState(C_ALPHAFUNC, rs.invertAlpha ? CMP_LESS : CMP_GREATEREQUAL);
    } else {
        SendRenderState(C_ALPHATESTENABLE, 0);
    }

    // Without colour writes, a device that supports the write mask gets all channels masked off;
    // otherwise blending with zero source and one destination leaves the target unchanged.
    if (rs.colourWrite) {
        SendRenderState(C_COLORWRITEENABLE, 15);
        if (rs.alphaBlend) {
            SendRenderState(C_ALPHABLENDENABLE, 1);
            SendRenderState(C_SRCBLEND, rs.invertAlpha ? BLEND_INVSRCALPHA : BLEND_SRCALPHA);
            SendRenderState(C_DESTBLEND, rs.invertAlpha ? BLEND_SRCALPHA : BLEND_INVSRCALPHA);
        } else {
            SendRenderState(C_ALPHABLENDENABLE, 0);
        }
    } else if (d3dCaps_.primitiveMiscCaps & PMISCCAPS_COLORWRITEENABLE) {
        SendRenderState(C_COLORWRITEENABLE, 0);
    } else {
        SendRenderState(C_ALPHABLENDENABLE, 1);
        SendRenderState(C_SRCBLEND, BLEND_ZERO);
        SendRenderState(C_DESTBLEND, BLEND_ONE);
    }

    // The mip filter goes back to linear on all 8 stages, undoing the none that Apply2DStates sets
    // on stage 0.
    for (int stage = 0; stage < 8; ++stage) SendSamplerState(stage, 1, TEXF_LINEAR);

    SendRenderState(C_ZENABLE, rs.depthTest ? ZB_TRUE : ZB_FALSE);
    SendRenderState(C_ZWRITEENABLE, rs.depthWrite ? 1u : 0u);
    SendRenderState(C_DEPTHBIAS, Bits(rs.depthBias));
    // Other depthFunc values leave the depth function as it was; cullMode below works the same
    // way.
    if (rs.depthFunc == 0) SendRenderState(C_ZFUNC, CMP_LESSEQUAL);
    else if (rs.depthFunc == 1) SendRenderState(C_ZFUNC, CMP_LESS);

    // Fog needs both the material's flag and a range from SetFog whose start and end differ.
    const bool fog = rs.fog && fogEnabled_;
    SendRenderState(C_FOGENABLE, fog ? 1u : 0u);
    if (fog) {
        SendRenderState(C_FOGCOLOR, fogColour_);
        SendRenderState(C_FOGSTART, Bits(fogStart_));
        SendRenderState(C_FOGEND, Bits(fogEnd_));
    }

    SendRenderState(C_FILLMODE, rs.wireframe ? FILL_WIREFRAME : FILL_SOLID);
    SendRenderState(C_LIGHTING, rs.lighting ? 1u : 0u);
    SendRenderState(C_DIFFUSEMATERIALSOURCE, rs.materialColour ? MCS_MATERIAL : MCS_COLOR1);
    if (rs.cullMode == 0) SendRenderState(C_CULLMODE, CULL_NONE);
    else if (rs.cullMode == 1) SendRenderState(C_CULLMODE, CULL_CCW);
    else if (rs.cullMode == 2) SendRenderState(C_CULLMODE, CULL_CW);
    SendRenderState(C_MULTISAMPLEANTIALIAS, rs.antialias ? 1u : 0u);

    ChooseShaders(skinned, fixedFunction);
    // Recorded after shader selection so the next 3D flush skips the transform and table reload.
    stateMode_ = 2;
    return 0;
}

int VLD3D::Apply2DStates(const VL2DStates* s)
{
    // On a switch into 2D the transforms become identity and stage 0 samples linearly without
    // mipmaps. The vertex shader is cleared so the fixed pipeline runs.
    if (stateMode_ != 1) {
        device_->SetTransform(TS_VIEW, kIdentity);
        device_->SetTransform(TS_WORLD, kIdentity);
        device_->SetTransform(TS_PROJECTION, kIdentity);
        SetRenderStateTable(k2DStates);
        SendSamplerState(0, 2, TEXF_LINEAR);
        SendSamplerState(0, 0, TEXF_LINEAR);
        SendSamplerState(0, 1, TEXF_NONE);
        device_->SetVertexShader(nullptr);
    }
    SetTextureStageCount(s->textured ? 1 : 0);
    // Overrides the alpha op that SetTextureStageCount just set: with vertex alpha but no texture
    // alpha, alpha comes from the current colour alone, otherwise texture and vertex alpha are
    // modulated.
    SendStageState(0, 3, (s->vertexAlpha && !s->textureAlpha) ? TOP_SELECTARG2 : TOP_MODULATE);
    if (s->textureAlpha || s->vertexAlpha) {
        SendRenderState(C_ALPHATESTENABLE, 1);
        SendRenderState(C_ALPHAREF, s->alphaRef);
        SendRenderState(C_ALPHAFUNC, CMP_GREATER);
        SendRenderState(C_ALPHABLENDENABLE, 1);
        SendRenderState(C_SRCBLEND, BLEND_SRCALPHA);
        SendRenderState(C_DESTBLEND, BLEND_INVSRCALPHA);
    } else {
        SendRenderState(C_ALPHATESTENABLE, 0);
        SendRenderState(C_ALPHABLENDENABLE, 0);
    }
    // Only pixels whose low seven stencil bits differ from the reference are drawn.
    if (s->stencilTest) {
        SendRenderState(C_STENCILENABLE, 1);
        SendRenderState(C_STENCILFUNC, CMP_NOTEQUAL);
        SendRenderState(C_STENCILREF, s->stencilRef);
        SendRenderState(C_STENCILMASK, 0x7F);
    } else {
        SendRenderState(C_STENCILENABLE, 0);
    }
    SendRenderState(C_ZENABLE, s->depthTest ? ZB_TRUE : ZB_FALSE);
    SendRenderState(C_ZWRITEENABLE, s->depthWrite ? 1u : 0u);
    if (s->pixelShader) {
        // The shader's stored constants are uploaded before it is bound.
        s->pixelShader->UploadStored();
        device_->SetPixelShader(s->pixelShader->PixelShader());
    } else {
        device_->SetPixelShader(nullptr);
    }
    stateMode_ = 1;
    return 0;
}

// Includes the stencil bit only when the depth buffer carries stencil.
int VLD3D::GetClearFlags() { return depthHasStencil_ ? 7 : 3; }

int VLD3D::SetClearTarget(int flag)
{
    clearTarget_ = flag;
    return flag;
}

int VLD3D::GetClearTarget() { return clearTarget_; }

int VLD3D::BeginScene(int frameFlags)
{
    // Pending quads are flushed and the frame flags stored even when there is no device.
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    frameFlags_ = frameFlags;
    if (!device_) return 1;
    const HRESULT level = device_->TestCooperativeLevel();
    // A lost device cannot be drawn to, so the frame is refused after a 100 ms pause. A device
    // that can be reset is reset and this frame still fails, so the caller retries on the next
    // one.
    if (level == D3DERR_DEVICELOST) {
        host_->Sleep(100);
        return 1;
    }
    if (level == D3DERR_DEVICENOTRESET) {
        ResetDevice();
        return 1;
    }
    // Depth always clears to 1.0 and stencil to 0. Bit 0 of the clear target adds a colour clear
    // to opaque black.
    DWORD flags = CLEAR_ZBUFFER;
    if (depthHasStencil_) flags |= CLEAR_STENCIL;
    if (clearTarget_ & 1) flags |= CLEAR_TARGET;
    device_->Clear(0, nullptr, flags, 0xFF000000u, 1.0f, 0);
    if (Failed(device_->BeginScene())) return 1;
    inScene_ = true;
    return 0;
}

int VLD3D::EndScene()
{
    if (!device_) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    device_->EndScene();
    inScene_ = false;
    // Waits for the query issued at the previous EndScene, polling every millisecond, then issues
    // a new one, so the CPU stays at most about one frame ahead of the GPU.
    if (frameQuery_) {
        while (frameQuery_->GetData(nullptr, 0, GETDATA_FLUSH) == S_FALSE) host_->Sleep(1);
        frameQuery_->Issue(ISSUE_END);
    }
    return 0;
}

int VLD3D::Clear()
{
    if (!device_) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    device_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    return 0;
}

int VLD3D::Present()
{
    if (!device_) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    return Failed(device_->Present()) ? 1 : 0;
}

// The back buffer's rectangle, whatever the viewport: a camera takes its
// aspect from it.
const VLRect4* VLD3D::GetScreenRect()
{
    // Returns a member that each call overwrites; the viewport has no effect on it.
    screenRect_[0] = screenRect_[1] = 0;
    screenRect_[2] = requested_.width;
    screenRect_[3] = requested_.height;
    return &screenRect_;
}

void VLD3D::ApplyViewport()
{
    Viewport vp;
    // The whole-target mode covers the full back buffer and ignores the stored rectangle.
    if (wholeTarget_) {
        vp.width = DWORD(requested_.bufferWidth);
        vp.height = DWORD(requested_.bufferHeight);
    } else {
        vp.x = DWORD(viewport_[0]);
        vp.y = DWORD(viewport_[1]);
        // A rectangle from a script may span more than the int range.
        vp.width = DWORD(s64(viewport_[2]) - viewport_[0]);
        vp.height = DWORD(s64(viewport_[3]) - viewport_[1]);
    }
    vp.minZ = 0;
    vp.maxZ = 1;
    device_->SetViewport(&vp);
}

int VLD3D::SetViewport(const VLRect4* rect)
{
    if (!device_ || !rect) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    std::memcpy(viewport_, *rect, sizeof viewport_);
    ApplyViewport();
    return 0;
}

// dst must hold width*height pixels of 4 bytes each. The back buffer is copied into a
// system-memory surface, and the viewport area is then written to dst.
int VLD3D::CaptureScreen(void* dst, bool opaque)
{
    if (!device_ || !dst) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    const int width = requested_.width, height = requested_.height;
    Surface* back = nullptr;
    if (Failed(device_->GetBackBuffer(&back))) return 1;
    Surface* copy = nullptr;
    HRESULT hr = device_->CreateOffscreenPlainSurface(unsigned(width), unsigned(height), backBufferFormat_,
                                                      POOL_SYSTEMMEM, &copy);
    if (!Failed(hr)) hr = device_->GetRenderTargetData(back, copy);
    // Reached only when the system-memory surface exists but the direct copy failed; if the
    // surface could not be created there is nothing to copy into.
    if (Failed(hr) && copy) {
        // A multisampled back buffer is resolved into a plain render target first.
        Surface* plain = nullptr;
        hr = device_->CreateRenderTarget(unsigned(width), unsigned(height), backBufferFormat_, 0, 0, false, &plain);
        if (!Failed(hr)) hr = device_->StretchRect(back, nullptr, plain, nullptr, TEXF_NONE);
        if (!Failed(hr)) hr = device_->GetRenderTargetData(plain, copy);
        if (plain) plain->Release();
    }
    back->Release();
    if (Failed(hr) || !copy) {
        if (copy) copy->Release();
        return 1;
    }
    LockedRect locked;
    if (Failed(copy->LockRect(&locked, nullptr, LOCK_READONLY))) {
        copy->Release();
        return 1;
    }
    unsigned char* out = static_cast<unsigned char*>(dst);
    const std::size_t row = std::size_t(width) * 4;
    // The viewport area, kept inside the surface: a viewport that covers the
    // whole surface is copied as it is, a smaller one stretched over the capture.
    const int left = std::max(0, std::min(viewport_[0], width));
    const int top = std::max(0, std::min(viewport_[1], height));
    const int right = std::max(left, std::min(viewport_[2], width));
    const int bottom = std::max(top, std::min(viewport_[3], height));
    bool captured = true;
    if (left == 0 && top == 0 && right == width && bottom == height) {
        for (int y = 0; y < height; ++y)
            std::memcpy(out + row * std::size_t(y), static_cast<unsigned char*>(locked.bits) + std::size_t(locked.pitch) * y, row);
    } else {
        const unsigned char* origin =
            static_cast<unsigned char*>(locked.bits) + std::size_t(locked.pitch) * top + std::size_t(left) * 4;
        // locked.pitch / 4 gives the row length in 4-byte pixels, which may exceed the surface
        // width.
        captured = host_->Resample(origin, right - left, bottom - top, locked.pitch / 4, out, width, height);
    }
    // Sets the fourth byte of each pixel to 255, but only after a successful capture.
    if (opaque && captured)
        for (std::size_t i = 0; i < std::size_t(width) * height; ++i) out[i * 4 + 3] = 255;
    copy->UnlockRect();
    copy->Release();
    return captured ? 0 : 1;
}

int VLD3D::SetRenderStates(const VLRenderStates* states)
{
    if (!states) return 1;
    VLD3DDeviceLock guard(lock_);
    // Only stored here; the device sees these states at the next FlushRenderStates.
    renderStates_ = *states;
    // Packs four float4 registers: ambient, emissive, specular, then shininess, the lighting flag
    // and two zeros.
    std::memcpy(materialConstants_, states->ambient, sizeof(float) * 4);
    std::memcpy(materialConstants_ + 4, states->emissive, sizeof(float) * 4);
    std::memcpy(materialConstants_ + 8, states->specular, sizeof(float) * 4);
    materialConstants_[12] = states->shininess;
    materialConstants_[13] = states->lighting ? 1.0f : 0.0f;
    materialConstants_[14] = 0;
    materialConstants_[15] = 0;
    return 0;
}

int VLD3D::SetFog(u32 colour, float start, float end)
{
    VLD3DDeviceLock guard(lock_);
    fogColour_ = colour;
    fogStart_ = start;
    fogEnd_ = end;
    // Equal start and end disable fog. The range constants then keep their old values, which also
    // avoids the division by zero below.
    fogEnabled_ = start != end;
    fogConstants_[0] = fogEnabled_ ? 1.0f : 0.0f;
    if (fogEnabled_) {
        fogConstants_[1] = start;
        // The reciprocal of the fog range: start 10 and end 110 give 0.01.
        fogConstants_[2] = 1.0f / (end - start);
    }
    return 0;
}

} // namespace vlx
