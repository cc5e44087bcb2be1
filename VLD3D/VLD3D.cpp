/*
 * Builds the engine's Direct3D 9 graphic device and manages its user settings. The constructor
 * sets an 800x600 requested size and identity transforms. RegisterSettings publishes each setting
 * as a "Viewport" property row pointing at a field of settings_ or requested_. ForgetSettings
 * drops those rows again by their remembered ids. Changing screen width, height or vsync reaches
 * OnPropertyChanged, which validates the size, copies requested_ into current_ and the present
 * parameters, then resets the device. Errors and warnings go to the core's IVLLog when it has one.
 */
#include "VLD3D.h"
#include <cstring>
#include "VLD3DDeviceLock.h"
#include "VLD3DLight.h"
#include "VLD3DShaderSet.h"
#include "VLD3DZStencilBuffer.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLProperties.h"
#include "vlx/VLPropertyDesc.h"

namespace vlx {

namespace {

// Row-major 4x4 identity, copied into every transform slot at construction.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Ids of the three rows registered with an updater; OnPropertyChanged acts only when one of these
// changed.
constexpr u64 kPropScreenWidth = 0x004C2674C2C5F088ull;
constexpr u64 kPropScreenHeight = 0x0005927FF14D33B6ull;
constexpr u64 kPropVSync = 0x0051659F4CF0F38Cull;

} // namespace

VLD3D::VLD3D(IVLUnknown* core) : core_(core), host_(new VLD3DHost(core)), factoryMaker_(d9::CreateGLFactory)
{
    requested_.width = 800;
    requested_.height = 600;
    // Each of the 130 slots holds identity until it is set.
    for (auto& m : transforms_) std::memcpy(m, kIdentity, sizeof kIdentity);
    shaders_.reset(new VLD3DShaderSet());
}

VLD3D::~VLD3D()
{
    // The device goes first; then every light still listed is detached from this object.
    ReleaseDevice();
    for (VLD3DLight* light : lights_) light->DetachDevice();
}

int VLD3D::QueryInterface(const u64*, void** out)
{
    // Always clears the output and refuses; queries are answered through the module instead.
    if (out) *out = nullptr;
    return VL_NOINTERFACE;
}

int VLD3D::RegisterSettings()
{
    IVLProperties* properties = nullptr;
    const u64 id = IVLProperties::IID;
    // Without a core this fails with VL_NOINTERFACE; a query that succeeds but yields null is also
    // reported as VL_NOINTERFACE.
    const int result = core_ ? core_->QueryInterface(&id, reinterpret_cast<void**>(&properties)) : VL_NOINTERFACE;
    if (result != VL_OK || !properties) return result != VL_OK ? result : VL_NOINTERFACE;
    struct Row {
        void* value;
        int type;
        const char* label;
        const char* key;
        u64 id;
        bool updater;
    };
    // Only the last three rows pass this object as updater, so only they bring calls to
    // OnPropertyChanged.
    const Row rows[] = {
        {&settings_.fullscreen, VL_PROP_BOOL, "Fullscreen", "Fullscreen", 0x005F15FF4F3AAA10ull, false},
        {&settings_.antialiasing, VL_PROP_INT, "Antialiasing", "Antialiasing", 0x0038B37E372AF076ull, false},
        {&settings_.stencilShadow, VL_PROP_BOOL, "Stencil shadow", "StencilShadow", 0x000BE9DCFABD81FFull, false},
        {&settings_.hardwareVertices, VL_PROP_BOOL, "Hardware vertices", "HardwareVertices", 0x002A120E128B633Eull,
         false},
        {&settings_.frameBuffering, VL_PROP_BOOL, "Frame buffering", "FrameBuffering", 0x002C87DC3402B180ull, false},
        {&settings_.hardwareSkinning, VL_PROP_BOOL, "Hardware skinning", "HardwareSkinning", 0x0067E3E10B3BD03Cull,
         false},
        {&settings_.adapter, VL_PROP_INT, "Adapter", "Adapter", 0x002DD53568E53C6Cull, false},
        {&settings_.vertexShader, VL_PROP_BOOL, "Vertex shader", "VertexShader", 0x00572C690E7BE6C4ull, false},
        {&settings_.pixelShader, VL_PROP_BOOL, "Pixel shader", "PixelShader", 0x002A57E5566AD37Cull, false},
        {&settings_.deviceType, VL_PROP_INT, "Device Type", "DeviceType", 0x006B7D30CE799268ull, false},
        {&settings_.memoryLimit, VL_PROP_INT, "Video memory limit", "MemoryLimit", 0x0017D289807489A5ull, false},
        {&requested_.width, VL_PROP_INT, "Screen width", "ScreenWidth", kPropScreenWidth, true},
        {&requested_.height, VL_PROP_INT, "Screen height", "ScreenHeight", kPropScreenHeight, true},
        {&settings_.vsync, VL_PROP_BOOL, "Vertical synchronization", "VSync", kPropVSync, true},
    };
    // Every project load registers anew: the rows of the last one went with it.
    registeredSettings_.clear();
    for (const Row& row : rows) {
        VLPropertyDesc desc;
        desc.value = row.value;
        desc.type = row.type;
        desc.label = row.label;
        desc.key = row.key;
        desc.category = "Viewport";
        desc.id = row.id;
        desc.updater = row.updater ? static_cast<IVLPropertyUpdater*>(this) : nullptr;
        properties->RegisterProperty(&desc);
        // Kept so ForgetSettings can drop each row by id.
        registeredSettings_.push_back(row.id);
    }
    // requested_ takes the vsync setting's current value as 0 or 1.
    requested_.vsync = settings_.vsync ? 1 : 0;
    return VL_OK;
}

void VLD3D::ForgetSettings()
{
    // With nothing registered, the core is not even queried.
    if (registeredSettings_.empty()) return;
    IVLProperties* properties = QueryInterfaceT<IVLProperties>(core_);
    if (properties)
        for (u64 id : registeredSettings_) properties->ForgetOwner(&id);
    registeredSettings_.clear();
}

void VLD3D::OnPropertyChanged(const VLPropertyDesc* desc)
{
    // Vsync is mirrored on every change, even before the Direct3D object exists; sizes are only
    // acted on once it does.
    requested_.vsync = settings_.vsync ? 1 : 0;
    if (!d3d_ || !desc) return;
    if (desc->id != kPropScreenWidth && desc->id != kPropScreenHeight && desc->id != kPropVSync) return;
    // Example: with current_ at 800x600, asking for a size the display lacks puts 800x600 back
    // into requested_, logs an error and leaves the device untouched.
    if (!IsResolutionSupported(requested_.width, requested_.height)) {
        // Checked as a screen-mode change is: a size the display lacks would
        // leave the device failing every reset.
        requested_.width = current_.width;
        requested_.height = current_.height;
        LogError("Resolution not supported", 0);
        return;
    }
    ApplyRequestedSize();
    Reset();
}

void VLD3D::ApplyRequestedSize()
{
    current_.width = requested_.width;
    current_.height = requested_.height;
    current_.vsync = requested_.vsync;
    // The back buffer follows the request; vsync 1 selects PRESENT_INTERVAL_ONE, 0
    // PRESENT_INTERVAL_IMMEDIATE.
    pp_.backBufferWidth = unsigned(requested_.width);
    pp_.backBufferHeight = unsigned(requested_.height);
    requested_.bufferWidth = requested_.width;
    requested_.bufferHeight = requested_.height;
    pp_.presentationInterval = requested_.vsync ? d9::PRESENT_INTERVAL_ONE : d9::PRESENT_INTERVAL_IMMEDIATE;
}

void VLD3D::LogError(const std::string& message, d9::HRESULT hr)
{
    IVLLog* log = QueryInterfaceT<IVLLog>(core_);
    if (!log) return;
    std::string line = "D3D error : " + message;
    // An HRESULT of 0 adds no error name to the line.
    if (hr != 0) line += " (HRESULT=" + d9::ErrorName(hr) + ")";
    log->Write(line.c_str(), VL_LOG_ERROR, 0);
}

void VLD3D::LogWarning(const std::string& message)
{
    if (IVLLog* log = QueryInterfaceT<IVLLog>(core_)) log->Write(message.c_str(), VL_LOG_WARN, 0);
}

// False when no shader set exists.
bool VLD3D::VertexShadersUsable() const { return shaders_ && shaders_->VertexShadersUsable(); }

bool VLD3D::PixelShadersUsable() const { return shaders_ && shaders_->PixelShadersUsable(); }

} // namespace vlx
