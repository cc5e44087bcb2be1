/*
 * Answers adapter, display-mode, format and multisample queries from SDL, the shared GL context
 * and sysfs, and creates devices on that context. Each SDL video display counts as one adapter,
 * with at least one reported. Display modes are read once per adapter, cached in modes_, and
 * padded with fixed sizes when SDL offers too few. Only X8R8G8B8 is accepted as a display format.
 * Multisample support is checked by allocating a small renderbuffer and comparing the sample count
 * the driver actually grants.
 */
#include "GLFactory.h"
#include <SDL.h>
#include <fstream>
#include "GLDevice.h"
#include "../StandInCaps.h"

namespace d9 {

namespace {

// Without display modes (an offscreen video driver) these sizes are offered.
const unsigned kFallbackModes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};

// Parses the first whitespace-separated token of the file as hex, so a leading 0x is accepted; a
// missing or empty file gives 0.
DWORD ReadHex(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return 0;
    return DWORD(std::strtoul(text.c_str(), nullptr, 16));
}

} // namespace

Factory* CreateGLFactory(void* sdlWindow)
{
    GLContext* context = GLContext::Acquire(sdlWindow);
    if (!context) return nullptr;
    Factory* factory = new GLFactory(context);
    // Balances the Acquire above once the context has been handed to the factory.
    context->Release();
    return factory;
}

GLFactory::GLFactory(GLContext* context) : GLRefCounted(context)
{
    // One cache slot per adapter; Modes indexes this by adapter number, so callers check the
    // adapter against GetAdapterCount first.
    modes_.resize(GetAdapterCount());
}

unsigned GLFactory::GetAdapterCount()
{
    const int displays = SDL_GetNumVideoDisplays();
    // SDL returns a negative count on error; one adapter is still reported then.
    return displays > 0 ? unsigned(displays) : 1;
}

HRESULT GLFactory::GetAdapterIdentifier(unsigned adapter, AdapterIdentifier* out)
{
    if (!out || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    *out = AdapterIdentifier();
    out->description = Context()->Renderer();
    const std::string& r = out->description;
    // Software rasterizers get all-ones IDs instead of the sysfs values of card0.
    if (r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos) {
        out->vendorId = out->deviceId = out->subSysId = out->revision = 0xFFFFFFFFu;
        return D3D_OK;
    }
    // The same card0 files are read for every adapter index.
    const std::string base = "/sys/class/drm/card0/device/";
    out->vendorId = ReadHex(base + "vendor");
    out->deviceId = ReadHex(base + "device");
    out->subSysId = ReadHex(base + "subsystem_device");
    out->revision = ReadHex(base + "revision");
    return D3D_OK;
}

const std::vector<DisplayMode>& GLFactory::Modes(unsigned adapter)
{
    std::vector<DisplayMode>& list = modes_[adapter];
    // The list is never left empty after the first fill, so this returns the cache on later calls.
    if (!list.empty()) return list;
    const int count = SDL_GetNumDisplayModes(int(adapter));
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode = {};
        if (SDL_GetDisplayMode(int(adapter), i, &mode) != 0) continue;
        // Modes under 24 bits per pixel are dropped; all the rest are reported as X8R8G8B8.
        if (SDL_BITSPERPIXEL(mode.format) < 24) continue;
        DisplayMode m;
        m.width = unsigned(mode.w);
        m.height = unsigned(mode.h);
        m.refreshRate = unsigned(mode.refresh_rate);
        m.format = FMT_X8R8G8B8;
        list.push_back(m);
    }
    // With zero or one real mode, the six fallback sizes are appended, so one real mode gives
    // seven entries; their refresh rate is left at DisplayMode's default.
    if (list.size() <= 1) {
        for (const auto& size : kFallbackModes) {
            DisplayMode m;
            m.width = size[0];
            m.height = size[1];
            m.format = FMT_X8R8G8B8;
            list.push_back(m);
        }
    }
    return list;
}

unsigned GLFactory::GetAdapterModeCount(unsigned adapter, Format format)
{
    if (adapter >= GetAdapterCount() || format != FMT_X8R8G8B8) return 0;
    return unsigned(Modes(adapter).size());
}

HRESULT GLFactory::EnumAdapterModes(unsigned adapter, Format format, unsigned mode, DisplayMode* out)
{
    // The adapter check runs before Modes so the modes_ index stays in range.
    if (!out || adapter >= GetAdapterCount() || format != FMT_X8R8G8B8 || mode >= Modes(adapter).size())
        return D3DERR_INVALIDCALL;
    *out = Modes(adapter)[mode];
    return D3D_OK;
}

HRESULT GLFactory::GetDeviceCaps(unsigned adapter, DevType, Caps* out)
{
    if (!out || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    *out = StandInCaps(unsigned(Context()->MaxTextureSize()));
    return D3D_OK;
}

HRESULT GLFactory::CheckDeviceType(unsigned adapter, DevType, Format displayFormat, Format backBufferFormat, bool)
{
    if (adapter >= GetAdapterCount() || displayFormat != FMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    return (backBufferFormat == FMT_A8R8G8B8 || backBufferFormat == FMT_X8R8G8B8) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLFactory::CheckDeviceFormat(unsigned adapter, DevType, Format, DWORD usage, ResourceType resourceType,
                                     Format format)
{
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    // Depth-stencil usage is answered by format alone, whatever the resource type.
    if (usage & USAGE_DEPTHSTENCIL)
        return (format == FMT_D24S8 || format == FMT_D16) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (resourceType == RTYPE_TEXTURE && (format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8)) return D3D_OK;
    // DXT is sampled through the driver's s3tc support, or else decoded by us.
    if (resourceType == RTYPE_TEXTURE && IsCompressed(format) && !(usage & USAGE_RENDERTARGET))
        return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

bool GLFactory::SampleCountExact(GLenum internalFormat, unsigned samples)
{
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // A 16x16 buffer is enough for the driver to report how many samples it grants.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), internalFormat, 16, 16);
    GLint granted = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &rb);
    // Clears any error raised by an unsupported count so it does not surface in later GL checks.
    glGetError();
    return granted == GLint(samples);
}

HRESULT GLFactory::CheckDeviceMultiSampleType(unsigned adapter, DevType, Format format, bool, MultiSampleType ms,
                                              DWORD* qualityLevels)
{
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (qualityLevels) *qualityLevels = 1;
    if (ms == 0) return D3D_OK;
    // Type 1 is not a multisample count; counts the context allows are still probed, since a
    // driver may grant a different number.
    if (ms == 1 || ms > 16 || GLint(ms) > Context()->MaxSamples()) return D3DERR_NOTAVAILABLE;
    // Any format other than the two depth formats is probed as RGBA8.
    const GLenum internal = format == FMT_D24S8 ? GL_DEPTH24_STENCIL8 : format == FMT_D16 ? GL_DEPTH_COMPONENT16 : GL_RGBA8;
    return SampleCountExact(internal, ms) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLFactory::CreateDevice(unsigned adapter, DevType, void*, DWORD, PresentParameters* pp, Device** out)
{
    if (!out || !pp || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    *out = nullptr;
    GLDevice* device = nullptr;
    const HRESULT hr = GLDevice::Create(Context(), pp, &device);
    *out = device;
    return hr;
}

HRESULT GLFactory::GetAdapterMemory(unsigned adapter, AdapterMemory* out)
{
    if (!out || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    const std::uint64_t budget = Context()->Budget();
    // Clamped so free memory cannot underflow; both values are truncated to 32 bits.
    const std::uint64_t used = std::min(Context()->Used(), budget);
    out->localTotal = std::uint32_t(budget);
    out->localFree = std::uint32_t(budget - used);
    out->nonLocalTotal = 0;
    out->nonLocalFree = 0;
    return D3D_OK;
}

HRESULT GLFactory::GetDisplayMemoryText(unsigned adapter, std::string* out)
{
    if (!out || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    *out = std::to_string(Context()->Budget() >> 20) + " MB";
    return D3D_OK;
}

} // namespace d9
