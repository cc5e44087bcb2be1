#pragma once
// The host services the device calls, reached through the core. Each call
// tolerates the service being absent (a host without a resource manager, or
// a test), so the device works with any subset of them.
#include <string>
#include <vector>
#include "vlx/IVLUnknown.h"

namespace vlx {

class VLD3DHost {
public:
    explicit VLD3DHost(IVLUnknown* core) : core_(core) {}
    virtual ~VLD3DHost() = default;

    IVLUnknown* Core() const { return core_; }

    // Resource manager: unload every texture resource and mark it for restoring.
    virtual void UnloadTextureResources();
    // Resource manager: free the texture resources it can.
    virtual void FreeTextureResources();
    // Resource manager: free the least recently used texture resource; true when one was freed.
    virtual bool FreeLeastRecentlyUsedTexture();
    // Graphic manager: forget its eight cached stage textures.
    virtual void ClearTextureCache();
    // Scene manager: recompute the cameras after a render-target switch.
    virtual void RefreshCameras();
    // Scene manager: the current camera's position and target; false without one.
    virtual bool GetCamera(float position[3], float target[3]);
    // Image utilities: resamples a 32-bit image (rowPixels pixels a row) to
    // dstWidth x dstHeight; false without them.
    virtual bool Resample(const void* src, int width, int height, int rowPixels, void* dst, int dstWidth,
                          int dstHeight);
    // File system: the whole content of a file; false when it cannot be read.
    virtual bool ReadFile(const std::string& path, std::vector<char>* out);
    // File system: the program's start folder, with its trailing '\'.
    virtual std::string StartDirectory();
    // Sleeps; tests replace it so that the device's waits take no time.
    virtual void Sleep(unsigned milliseconds);

private:
    IVLUnknown* core_;
};

} // namespace vlx
