/*
 * Declares the Direct3D factory object over OpenGL. It answers queries about adapters, their
 * display modes, device capabilities and format support, and it creates devices on the context it
 * was constructed with. GLRefCounted supplies the reference count and holds a reference on that
 * context until the factory is destroyed.
 */
#pragma once
#include <vector>
#include "../D9Factory.h"
#include "GLRefCounted.h"

namespace d9 {

// The Direct3D object on OpenGL: adapter n is SDL display n.
class GLFactory : public GLRefCounted<Factory> {
public:
    explicit GLFactory(GLContext* context);

    unsigned GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(unsigned adapter, AdapterIdentifier* out) override;
    unsigned GetAdapterModeCount(unsigned adapter, Format format) override;
    HRESULT EnumAdapterModes(unsigned adapter, Format format, unsigned mode, DisplayMode* out) override;
    HRESULT GetDeviceCaps(unsigned adapter, DevType type, Caps* out) override;
    HRESULT CheckDeviceType(unsigned adapter, DevType type, Format displayFormat, Format backBufferFormat,
                            bool windowed) override;
    HRESULT CheckDeviceFormat(unsigned adapter, DevType type, Format adapterFormat, DWORD usage,
                              ResourceType resourceType, Format format) override;
    HRESULT CheckDeviceMultiSampleType(unsigned adapter, DevType type, Format format, bool windowed,
                                       MultiSampleType ms, DWORD* qualityLevels) override;
    HRESULT CreateDevice(unsigned adapter, DevType type, void* focusWindow, DWORD flags, PresentParameters* pp,
                         Device** out) override;
    HRESULT GetAdapterMemory(unsigned adapter, AdapterMemory* out) override;
    HRESULT GetDisplayMemoryText(unsigned adapter, std::string* out) override;
    // Always reports major version 6, whatever the host system is.
    unsigned GetOSMajorVersion() override { return 6; }

private:
    // The destructor is private, so only the last Release can destroy the factory (GLRefCounted
    // deletes it there).
    ~GLFactory() override = default;
    bool SampleCountExact(GLenum internalFormat, unsigned samples);
    const std::vector<DisplayMode>& Modes(unsigned adapter);

    // One display-mode list per entry, and Modes(adapter) returns a const reference into it.
    // Resizing this outer vector would invalidate references already handed out.
    std::vector<std::vector<DisplayMode>> modes_;
};

} // namespace d9
