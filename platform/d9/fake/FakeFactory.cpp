/*
 * Implements the adapter-level entry of the recording backend. Queries about adapters, modes,
 * formats, multisampling and memory are answered straight from the FakeScript fields, so a test
 * shapes what the code under test detects by setting them before the call. CreateDevice is the
 * only path that builds a FakeDevice, and it hands that device the same shared script. Adapter
 * indices at or past adapterCount are rejected throughout.
 */
#include "FakeFactory.h"
#include <algorithm>
#include "FakeDevice.h"

namespace d9 {

namespace {

// Kept in an unnamed namespace, so CreateFakeFactory at the end is the only way to get one.
class FakeFactory : public FakeObject<Factory> {
public:
    explicit FakeFactory(std::shared_ptr<FakeScript> script) : FakeObject(std::move(script)) {}

    unsigned GetAdapterCount() override { return Script().adapterCount; }
    HRESULT GetAdapterIdentifier(unsigned adapter, AdapterIdentifier* out) override
    {
        if (!out || adapter >= Script().adapterCount) return D3DERR_INVALIDCALL;
        Script().Log("GetAdapterIdentifier");
        *out = Script().identifier;
        return D3D_OK;
    }
    unsigned GetAdapterModeCount(unsigned adapter, Format format) override
    {
        // A bad adapter or any format other than X8R8G8B8 gives a count of 0, not an error.
        if (adapter >= Script().adapterCount || format != FMT_X8R8G8B8) return 0;
        return unsigned(Script().modes.size());
    }
    HRESULT EnumAdapterModes(unsigned adapter, Format format, unsigned mode, DisplayMode* out) override
    {
        if (!out || adapter >= Script().adapterCount || format != FMT_X8R8G8B8 || mode >= Script().modes.size())
            return D3DERR_INVALIDCALL;
        *out = Script().modes[mode];
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(unsigned adapter, DevType, Caps* out) override
    {
        if (!out || adapter >= Script().adapterCount || Script().capsFail) return D3DERR_INVALIDCALL;
        *out = Script().caps;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(unsigned adapter, DevType, Format displayFormat, Format backBufferFormat, bool) override
    {
        if (adapter >= Script().adapterCount || displayFormat != FMT_X8R8G8B8) return D3DERR_INVALIDCALL;
        // The two back-buffer formats are switched on separately, so a test can offer ARGB only,
        // XRGB only, both or neither.
        if (backBufferFormat == FMT_A8R8G8B8 && Script().argbBackBuffer) return D3D_OK;
        if (backBufferFormat == FMT_X8R8G8B8 && Script().xrgbBackBuffer) return D3D_OK;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(unsigned adapter, DevType, Format, DWORD usage, ResourceType type,
                              Format format) override
    {
        if (adapter >= Script().adapterCount) return D3DERR_INVALIDCALL;
        // Depth usage is judged before the resource type: D16 is always available, D24S8 only when
        // the script allows it. Every other request must be a texture, and only A8R8G8B8 or
        // compressed formats can pass.
        if (usage & USAGE_DEPTHSTENCIL)
            return format == FMT_D16 || (format == FMT_D24S8 && Script().d24s8) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (type != RTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
        if (format == FMT_A8R8G8B8) return Script().argbTexture ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (IsCompressed(format)) return Script().dxt ? D3D_OK : D3DERR_NOTAVAILABLE;
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(unsigned adapter, DevType, Format, bool, MultiSampleType ms,
                                       DWORD* qualityLevels) override
    {
        if (adapter >= Script().adapterCount) return D3DERR_INVALIDCALL;
        if (qualityLevels) *qualityLevels = 1;
        // Type 0, no multisampling, always passes. Any other type passes only if it is listed, 2
        // and 4 by default, and one quality level is reported either way.
        return ms == 0 || Script().multisampleLevels.count(ms) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateDevice(unsigned adapter, DevType, void*, DWORD flags, PresentParameters* pp, Device** out) override
    {
        if (!out || !pp || adapter >= Script().adapterCount) return D3DERR_INVALIDCALL;
        *out = nullptr;
        // Flags and the log entry are recorded before any fault, so failed attempts also show up
        // in the script.
        Script().createDeviceFlags.push_back(flags);
        Script().Log("CreateDevice " + std::to_string(flags));
        // Results are taken from the front, one per call, and success entries are used up as well.
        // With {D3DERR_NOTAVAILABLE, D3D_OK} the first call fails, the second builds a device, and
        // later calls succeed because the queue is empty.
        if (!Script().createDeviceResults.empty()) {
            const HRESULT hr = Script().createDeviceResults.front();
            Script().createDeviceResults.erase(Script().createDeviceResults.begin());
            if (Failed(hr)) return hr;
        }
        // Checked after the scripted result, so a queued failure wins over a zero-sized back
        // buffer.
        if (pp->backBufferWidth == 0 || pp->backBufferHeight == 0) return D3DERR_INVALIDCALL;
        *out = new FakeDevice(SharedScript(), *pp);
        return D3D_OK;
    }
    HRESULT GetAdapterMemory(unsigned adapter, AdapterMemory* out) override
    {
        if (!out || adapter >= Script().adapterCount) return D3DERR_INVALIDCALL;
        if (Script().reportMemory) {
            *out = Script().reportedMemory;
            return D3D_OK;
        }
        // Free memory is budget minus used, floored at zero. With the default 256 MiB budget and
        // 100 MiB used, localFree is 156 MiB.
        const std::uint64_t budget = Script().budget;
        out->localTotal = std::uint32_t(budget);
        out->localFree = std::uint32_t(budget - std::min(budget, Script().used));
        out->nonLocalTotal = out->nonLocalFree = 0;
        return D3D_OK;
    }
    HRESULT GetDisplayMemoryText(unsigned adapter, std::string* out) override
    {
        if (!out || adapter >= Script().adapterCount) return D3DERR_INVALIDCALL;
        Script().Log("GetDisplayMemoryText");
        *out = Script().displayMemoryText;
        return D3D_OK;
    }
    unsigned GetOSMajorVersion() override { return Script().osMajor; }
};

} // namespace

Factory* CreateFakeFactory(std::shared_ptr<FakeScript> script)
{
    // A null script yields a null factory instead of an object with nothing to read.
    return script ? new FakeFactory(std::move(script)) : nullptr;
}

} // namespace d9
