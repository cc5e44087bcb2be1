#pragma once
#include "D9Device.h"

namespace d9 {

// The Direct3D object: adapters, their modes and capabilities, device creation.
class Factory : public Unknown {
public:
    virtual unsigned GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(unsigned adapter, AdapterIdentifier* out) = 0;
    virtual unsigned GetAdapterModeCount(unsigned adapter, Format format) = 0;
    virtual HRESULT EnumAdapterModes(unsigned adapter, Format format, unsigned mode, DisplayMode* out) = 0;
    virtual HRESULT GetDeviceCaps(unsigned adapter, DevType type, Caps* out) = 0;
    virtual HRESULT CheckDeviceType(unsigned adapter, DevType type, Format displayFormat, Format backBufferFormat,
                                    bool windowed) = 0;
    virtual HRESULT CheckDeviceFormat(unsigned adapter, DevType type, Format adapterFormat, DWORD usage,
                                      ResourceType resourceType, Format format) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(unsigned adapter, DevType type, Format format, bool windowed,
                                               MultiSampleType ms, DWORD* qualityLevels) = 0;
    virtual HRESULT CreateDevice(unsigned adapter, DevType type, void* focusWindow, DWORD flags,
                                 PresentParameters* pp, Device** out) = 0;

    // Replacements of DirectDraw's memory figures, of the diagnostic provider's
    // display memory text and of the operating-system version query.
    virtual HRESULT GetAdapterMemory(unsigned adapter, AdapterMemory* out) = 0;
    virtual HRESULT GetDisplayMemoryText(unsigned adapter, std::string* out) = 0;
    virtual unsigned GetOSMajorVersion() = 0;
};

// The OpenGL 3.3 backend on an SDL window (an OpenGL window made by the host),
// or on a hidden window of its own when window is null. Null when no GL 3.3
// context can be made.
Factory* CreateGLFactory(void* sdlWindow);

} // namespace d9
