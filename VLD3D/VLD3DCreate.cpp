// Device creation, screen modes and lost-device recovery.
#include <algorithm>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DShaderSet.h"
#include "VLD3DZStencilBuffer.h"
#include "platform/os/OsWindow.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLCriticalSection.h"
#include "vlx/IVLThreadFactory.h"

namespace vlx {

namespace {

// Nulls the pointer after releasing it, so ReleaseDevice can run again, as it does at the start of
// CreateDevice and on every failure, without releasing anything twice.
template <class T>
void ReleaseObject(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

// Only width, height, antialiasing and vsync are compared; buffer sizes and the fullscreen flag
// are not.
bool SameMode(const VLScreenMode& a, const VLScreenMode& b)
{
    return a.width == b.width && a.height == b.height && a.antialiasing == b.antialiasing && a.vsync == b.vsync;
}

} // namespace

// An unchanged mode returns at once and keeps the device. Otherwise the old device is released,
// the caps and formats are checked, the present parameters are built and the device is created,
// followed by the state derived from it. Each failure goes through fail.
int VLD3D::CreateDevice()
{
    requested_.vsync = settings_.vsync ? 1 : 0;
    if (SameMode(requested_, current_)) {
        stateMode_ = 0;
        return 0;
    }
    ReleaseDevice();
    // Logs the message, releases everything made so far and gives the result 1.
    auto fail = [this](const char* message, d9::HRESULT hr) {
        LogError(message, hr);
        ReleaseDevice();
        return 1;
    };

    // The window handle comes from the core's render window and stays null when there is no core
    // or window.
    IVLCore* core = QueryInterfaceT<IVLCore>(core_);
    window_ = nullptr;
    if (core) {
        if (vlos::OsWindow* window = static_cast<vlos::OsWindow*>(core->GetRenderWindow())) window_ = window->NativeHandle();
    }
    d3d_ = factoryMaker_ ? factoryMaker_(window_) : nullptr;
    if (!d3d_) return fail("Unable to create D3D9 object (Is DirectX9 installed ?)", 0);
    osMajor_ = d3d_->GetOSMajorVersion();
    const unsigned adapter = unsigned(settings_.adapter);
    IdentifyVideoCard(settings_.adapter, &card_);

    // Editor mode always runs windowed, whatever the settings say.
    const bool fullScreen = (core && core->IsEditorMode()) ? false : settings_.fullscreen;
    const bool windowed = !fullScreen;
    displayFormat_ = d9::FMT_X8R8G8B8;
    backBufferFormat_ = d9::FMT_A8R8G8B8;
    caps_ = 0;

    const d9::DevType type = static_cast<d9::DevType>(settings_.deviceType);
    d9::Caps caps;
    d9::HRESULT hr = d3d_->GetDeviceCaps(adapter, type, &caps);
    // No caps (an adapter past the last one): nothing below could be trusted.
    if (d9::Failed(hr)) return fail("Failed to create DirectX device", hr);
    // The smaller texture limit also caps the resolutions that IsResolutionSupported accepts.
    maxTextureSize_ = int(std::min(caps.maxTextureWidth, caps.maxTextureHeight));
    // Cards that need power-of-two textures without conditional support, that take only square
    // textures, or that are limited below 2048 texels are refused.
    const bool pow2 = (caps.textureCaps & d9::PTEXTURECAPS_POW2) && !(caps.textureCaps & d9::PTEXTURECAPS_NONPOW2CONDITIONAL);
    if (pow2 || (caps.textureCaps & d9::PTEXTURECAPS_SQUAREONLY) || caps.maxTextureWidth < 2048 ||
        caps.maxTextureHeight < 2048)
        return fail("The installed video card doesn't meet minimum requirements", 0);

    // An alpha back buffer is tried first, then one without alpha. Either way, textures in
    // A8R8G8B8 must be supported.
    hr = d3d_->CheckDeviceType(adapter, type, displayFormat_, backBufferFormat_, windowed);
    if (d9::Failed(hr)) {
        backBufferFormat_ = d9::FMT_X8R8G8B8;
        hr = d3d_->CheckDeviceType(adapter, type, displayFormat_, backBufferFormat_, windowed);
    }
    if (!d9::Failed(hr))
        hr = d3d_->CheckDeviceFormat(adapter, type, displayFormat_, 0, d9::RTYPE_TEXTURE, d9::FMT_A8R8G8B8);
    if (d9::Failed(hr)) return fail("Video card does not support 32 bits mode", hr);

    // The DXT capability is set only when all five DXT formats pass.
    bool dxt = true;
    for (d9::Format f : {d9::FMT_DXT1, d9::FMT_DXT2, d9::FMT_DXT3, d9::FMT_DXT4, d9::FMT_DXT5})
        dxt = dxt && !d9::Failed(d3d_->CheckDeviceFormat(adapter, type, displayFormat_, 0, d9::RTYPE_TEXTURE, f));
    if (dxt) caps_ |= VL_CAPS_DXT;

    // Uses D24S8 when it is available and otherwise D16 without stencil. depthHasStencil_ then
    // decides the stencil-shadow and depth-copy capabilities below.
    depthHasStencil_ = !d9::Failed(
        d3d_->CheckDeviceFormat(adapter, type, displayFormat_, d9::USAGE_DEPTHSTENCIL, d9::RTYPE_SURFACE, d9::FMT_D24S8));
    depthFormat_ = depthHasStencil_ ? d9::FMT_D24S8 : d9::FMT_D16;

    // The modes are enumerated and pp_.windowed is set first, because the fullscreen resolution
    // check reads both.
    EnumerateScreenModes();
    pp_ = d9::PresentParameters();
    pp_.windowed = windowed;
    if (!IsResolutionSupported(requested_.width, requested_.height)) return fail("Resolution not supported", 0);

    pp_.backBufferWidth = unsigned(requested_.width);
    pp_.backBufferHeight = unsigned(requested_.height);
    pp_.backBufferFormat = backBufferFormat_;
    pp_.backBufferCount = 1;
    pp_.swapEffect = d9::SWAPEFFECT_DISCARD;
    pp_.deviceWindow = window_;
    pp_.enableAutoDepthStencil = true;
    pp_.autoDepthStencilFormat = depthFormat_;
    pp_.presentationInterval = requested_.vsync ? d9::PRESENT_INTERVAL_ONE : d9::PRESENT_INTERVAL_IMMEDIATE;

    // Runs after the back-buffer format and windowed flag are set, since the probe checks against
    // them.
    ProbeMultisample();
    int level = LowerMultisample(settings_.antialiasing);
    if (card_.level == 65 && level == 2) level = 4;
    pp_.multiSampleType = d9::MultiSampleType(level);
    requested_.antialiasing = level;

    // Without hardware transform and lighting, the settings are switched to software vertex
    // processing.
    hr = d3d_->GetDeviceCaps(adapter, type, &caps);
    if (!d9::Failed(hr) && !(caps.devCaps & d9::DEVCAPS_HWTRANSFORMANDLIGHT)) settings_.hardwareVertices = false;

    d9::DWORD flags =
        settings_.hardwareVertices ? d9::CREATE_HARDWARE_VERTEXPROCESSING : d9::CREATE_SOFTWARE_VERTEXPROCESSING;
    // Up to ten attempts, 500 ms apart, while the device reports lost. Each attempt gets a fresh
    // copy so that pp_ keeps the values built above.
    for (int attempt = 0; attempt < 10; ++attempt) {
        d9::PresentParameters copy = pp_;
        hr = d3d_->CreateDevice(adapter, type, window_, flags, &copy, &device_);
        if (hr != d9::D3DERR_DEVICELOST) break;
        host_->Sleep(500);
    }
    // A failed hardware creation is retried once with software processing, and the settings keep
    // that choice.
    if (d9::Failed(hr) && settings_.hardwareVertices) {
        d9::PresentParameters copy = pp_;
        hr = d3d_->CreateDevice(adapter, type, window_, d9::CREATE_SOFTWARE_VERTEXPROCESSING, &copy, &device_);
        settings_.hardwareVertices = false;
    }
    if (d9::Failed(hr) || !device_) {
        device_ = nullptr;
        return fail("Failed to create DirectX device", d9::Failed(hr) ? hr : d9::E_FAIL);
    }

    // Records the creating thread; FlushPendingQuads draws only on this thread.
    deviceThread_ = std::this_thread::get_id();
    if (OpenDirectDraw() != 0) return fail("Failed to create DirectDraw device", 0);
    if (!settings_.frameBuffering) device_->CreateQuery(d9::QUERYTYPE_EVENT, &frameQuery_);
    // The pool lists depth-stencil buffers so that reset and release can reach each of them.
    pool_.reset(new std::set<VLD3DZStencilBuffer*>());

    requested_.bufferWidth = requested_.width;
    requested_.bufferHeight = requested_.height;
    requested_.fullscreen = fullScreen ? 1 : 0;
    viewport_[0] = 0;
    viewport_[1] = 0;
    viewport_[2] = requested_.width;
    viewport_[3] = requested_.height;
    wholeTarget_ = false;

    device_->GetDeviceCaps(&d3dCaps_);
    // Shader versions turned off in the settings are zeroed, so shaderModel2_ and the shader
    // capabilities follow the settings.
    if (!settings_.vertexShader) d3dCaps_.vertexShaderVersion = 0;
    if (!settings_.pixelShader) d3dCaps_.pixelShaderVersion = 0;
    shaderModel2_ = d9::VersionNumber(d3dCaps_.vertexShaderVersion) >= 0x200 &&
                    d9::VersionNumber(d3dCaps_.pixelShaderVersion) >= 0x200;
    if (settings_.stencilShadow && depthHasStencil_ && shaderModel2_) caps_ |= VL_CAPS_STENCIL_SHADOWS;
    if (settings_.hardwareSkinning && shaderModel2_ && (d3dCaps_.declTypes & d9::DTCAPS_UBYTE4))
        caps_ |= VL_CAPS_HW_SKINNING;
    caps_ |= VL_CAPS_ALWAYS;
    if (depthHasStencil_ && (d3dCaps_.devCaps2 & d9::DEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES))
        caps_ |= VL_CAPS_DEPTH_COPIES;
    if (shaderModel2_) caps_ |= VL_CAPS_NORMAL_MAPS | VL_CAPS_PIXEL_SHADERS | VL_CAPS_VERTEX_SHADERS;

    // All eight stages start with no texture and no stage object.
    for (int stage = 0; stage < 8; ++stage) {
        device_->SetTexture(d9::DWORD(stage), nullptr);
        stageObjects_[stage] = nullptr;
    }
    SetDefaultStates();
    // A reported maximum of 0 or more than 8 lights is treated as 8.
    maxLights_ = (d3dCaps_.maxActiveLights == 0 || d3dCaps_.maxActiveLights > 8) ? 8 : d3dCaps_.maxActiveLights;
    lightsDirty_ = false;
    normalMapLights_ = 0;
    device_->GetDepthStencilSurface(&defaultDepth_);
    currentZStencil_ = nullptr;

    CreateStandardDeclarations();
    shaders_->Load(this, d3dCaps_.vertexShaderVersion, d3dCaps_.pixelShaderVersion);

    if (IVLThreadFactory* threads = QueryInterfaceT<IVLThreadFactory>(core_)) lock_ = threads->CreateCriticalSection();
    // Storing the mode makes the next CreateDevice with the same mode return early.
    current_ = requested_;
    stateMode_ = 0;
    return 0;
}

// Zeroing the capacity and used count makes the next 2D upload create the ring again and start it
// with a discarding lock.
void VLD3D::Release2DBuffers()
{
    ReleaseObject(quadVertices_);
    ReleaseObject(quadIndices_);
    quadVertexCapacity_ = 0;
    quadVertexUsed_ = 0;
}

// The 2D queue is cleared first so its texture references are released. Pooled depth buffers are
// detached rather than destroyed. Zeroing current_'s size makes the next CreateDevice build a new
// device.
int VLD3D::ReleaseDevice()
{
    Clear2DQueue();
    Release2DBuffers();
    std::fill(std::begin(stageTextures_), std::end(stageTextures_), nullptr);
    ReleaseObject(lock_);
    ReleaseObject(defaultDepth_);
    if (shaders_) shaders_->Release();
    ReleaseStandardDeclarations();
    ReleaseTempBuffer();
    if (pool_) {
        for (VLD3DZStencilBuffer* buffer : *pool_) buffer->Detach();
        pool_.reset();
    }
    currentZStencil_ = nullptr;
    ReleaseObject(frameQuery_);
    directDraw_ = false;
    ReleaseObject(device_);
    ReleaseObject(d3d_);
    current_.width = 0;
    current_.height = 0;
    depthHasStencil_ = false;
    inScene_ = false;
    return 0;
}

// Pending quads are drawn first, because their buffers are about to go. Default-pool objects (2D
// buffers, the default depth surface, host textures and pooled surfaces) are released before
// Reset. After the reset, surfaces are recreated at the buffer size, default states are reapplied
// and every texture binding is forgotten.
int VLD3D::ResetDevice()
{
    FlushPendingQuads();
    // The dynamic 2D buffer lives in the default pool, which a reset gives up.
    Release2DBuffers();
    d9::PresentParameters copy = pp_;
    ReleaseObject(defaultDepth_);
    host_->UnloadTextureResources();
    if (pool_)
        for (VLD3DZStencilBuffer* buffer : *pool_) buffer->ReleaseSurface();
    if (d9::Failed(device_->Reset(&copy))) {
        // Bounded, so that a device that never comes back cannot hang the
        // main thread; it stays in need of a reset and the next frame tries again.
        for (int wait = 0; wait < 20 && device_->TestCooperativeLevel() == d9::D3DERR_DEVICELOST; ++wait)
            host_->Sleep(500);
        copy = pp_;
        device_->Reset(&copy);
    }
    if (pool_)
        for (VLD3DZStencilBuffer* buffer : *pool_)
            buffer->SetSurface(CreateDepthSurface(unsigned(requested_.bufferWidth), unsigned(requested_.bufferHeight)));
    device_->GetDepthStencilSurface(&defaultDepth_);
    SetDefaultStates();
    stateMode_ = 0;
    lightsDirty_ = true;
    for (int stage = 0; stage < 8; ++stage) {
        stageObjects_[stage] = nullptr;
        stageTextures_[stage] = nullptr;
    }
    host_->ClearTextureCache();
    shaders_->MarkTransformsDirty();
    inScene_ = false;
    return 0;
}

// The locked public entry point to ResetDevice.
int VLD3D::Reset()
{
    if (!device_) return 1;
    VLD3DDeviceLock guard(lock_);
    return ResetDevice();
}

// A supported mode becomes current and is applied through a reset. An unsupported one rolls
// requested_ back to the current mode and logs an error.
int VLD3D::ApplyScreenMode()
{
    if (SameMode(requested_, current_)) return 0;
    // Without a device the mode is only stored; creation checks it.
    if (!device_) return 0;
    if (IsResolutionSupported(requested_.width, requested_.height)) {
        current_ = requested_;
        pp_.backBufferWidth = unsigned(requested_.width);
        pp_.backBufferHeight = unsigned(requested_.height);
        pp_.multiSampleType = d9::MultiSampleType(requested_.antialiasing);
        pp_.presentationInterval = requested_.vsync ? d9::PRESENT_INTERVAL_ONE : d9::PRESENT_INTERVAL_IMMEDIATE;
        settings_.vsync = requested_.vsync != 0;
        Reset();
    } else {
        requested_ = current_;
        settings_.vsync = requested_.vsync != 0;
        LogError("Resolution not supported", 0);
    }
    return 0;
}

// Entry 0 is always usable and entry 1 never is. Levels 2 to 16 must pass for the back-buffer
// format and, when there is stencil, for the depth format too.
void VLD3D::ProbeMultisample()
{
    multisample_[0] = true;
    multisample_[1] = false;
    for (int level = 2; level <= 16; ++level) {
        const d9::MultiSampleType type = d9::MultiSampleType(level);
        const d9::DevType devType = static_cast<d9::DevType>(settings_.deviceType);
        bool ok = !d9::Failed(d3d_->CheckDeviceMultiSampleType(unsigned(settings_.adapter), devType,
                                                                backBufferFormat_, pp_.windowed, type, nullptr));
        if (ok && depthHasStencil_)
            ok = !d9::Failed(d3d_->CheckDeviceMultiSampleType(unsigned(settings_.adapter), devType, depthFormat_,
                                                               pp_.windowed, type, nullptr));
        multisample_[level] = ok;
    }
}

// Steps down to the nearest supported level: a request for 16, where only 8 and below pass, gives
// 8. Level 1 gives 0, and negative levels give 0.
int VLD3D::LowerMultisample(int level) const
{
    // Levels above the table are clamped to its top before the lookup.
    if (level > 16) level = 16;
    while (level > 0 && !multisample_[level]) --level;
    return level < 0 ? 0 : level;
}

// Modes are kept once per width and height, so several refresh rates give one entry. The list is
// appended to, never cleared, and duplicates of earlier entries are skipped.
void VLD3D::EnumerateScreenModes()
{
    const unsigned adapter = unsigned(settings_.adapter);
    const unsigned count = d3d_->GetAdapterModeCount(adapter, displayFormat_);
    for (unsigned i = 0; i < count; ++i) {
        d9::DisplayMode mode;
        if (d9::Failed(d3d_->EnumAdapterModes(adapter, displayFormat_, i, &mode))) continue;
        const bool known = std::any_of(screenModes_.begin(), screenModes_.end(), [&](const VLScreenMode& m) {
            return m.width == int(mode.width) && m.height == int(mode.height);
        });
        if (known) continue;
        VLScreenMode entry;
        entry.width = int(mode.width);
        entry.height = int(mode.height);
        screenModes_.push_back(entry);
    }
}

// Windowed mode accepts any size within the texture limit. Fullscreen mode also needs an
// enumerated mode of exactly that size.
bool VLD3D::IsResolutionSupported(int width, int height) const
{
    // A window of no size, or one larger than any render target, would make every reset fail.
    if (width < 1 || height < 1 || width > maxTextureSize_ || height > maxTextureSize_) return false;
    if (pp_.windowed) return true;
    return std::any_of(screenModes_.begin(), screenModes_.end(),
                       [&](const VLScreenMode& m) { return m.width == width && m.height == height; });
}

// Pass 0 looks for the adapter whose description matches the card record, or adapter 0 when the
// settings select adapter 0. Pass 1 falls back to adapter 0. The result is 1 only when no adapter
// can be identified.
int VLD3D::OpenDirectDraw()
{
    // The memory figures come from the adapter whose description matches the
    // video-card record, or the first one.
    const unsigned count = d3d_->GetAdapterCount();
    for (unsigned pass = 0; pass < 2 && !directDraw_; ++pass) {
        for (unsigned i = 0; i < count; ++i) {
            d9::AdapterIdentifier id;
            if (d9::Failed(d3d_->GetAdapterIdentifier(i, &id))) continue;
            if ((pass == 1 || settings_.adapter == 0) ? i == 0 : id.description == card_.description) {
                directDraw_ = true;
                directDrawAdapter_ = i;
                break;
            }
        }
    }
    return directDraw_ ? 0 : 1;
}

// The family is appended as its number.
int VLD3D::GetAdapterDescription(std::string* out)
{
    if (!out) return 1;
    *out = card_.description + " (Vendor: " + std::to_string(card_.family) + ")";
    return 0;
}

// The mode's fullscreen flag is ignored in favour of the current one. A zero buffer size defaults
// to the window size, and antialiasing is lowered to a supported level.
int VLD3D::SetScreenMode(const VLScreenMode* mode)
{
    if (!mode) return 1;
    const u8 fullscreen = requested_.fullscreen;
    requested_ = *mode;
    requested_.fullscreen = fullscreen;
    if (requested_.bufferWidth == 0) requested_.bufferWidth = requested_.width;
    if (requested_.bufferHeight == 0) requested_.bufferHeight = requested_.height;
    requested_.antialiasing = LowerMultisample(requested_.antialiasing);
    return ApplyScreenMode();
}

const VLScreenMode* VLD3D::GetScreenMode() { return &requested_; }

const std::vector<VLScreenMode>* VLD3D::GetScreenModes() { return &screenModes_; }

// The device is reset only when the lowered level differs from the one already in use.
int VLD3D::SetMultisample(int level)
{
    if (!device_) return 1;
    VLD3DDeviceLock guard(lock_);
    level = LowerMultisample(level);
    if (d9::MultiSampleType(level) != pp_.multiSampleType) {
        pp_.multiSampleType = d9::MultiSampleType(level);
        ResetDevice();
    }
    return 0;
}

int VLD3D::GetCapabilities() { return caps_; }

} // namespace vlx
