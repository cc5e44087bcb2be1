#pragma once
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

class VLD3D;
class VLD3DVertexShader;
class VLD3DPixelShader;

// The device's standard shaders, loaded from "shaders\" at device creation.
class VLD3DShaderSet {
public:
    static constexpr int kEntries = 15;
    static const char* const kFiles[kEntries];

    VLD3DShaderSet() = default;
    ~VLD3DShaderSet();

    // Takes the device's shader versions and, when both kinds are usable, loads the set.
    void Load(VLD3D* device, u32 vertexVersion, u32 pixelVersion);
    void Release();
    bool VertexShadersUsable() const { return vertexUsable_; }
    bool PixelShadersUsable() const { return pixelUsable_; }
    VLD3DVertexShader* Vertex(int entry) const;
    VLD3DPixelShader* Pixel(int entry) const;
    // Says in the log that a standard shader a draw needs was not loaded,
    // naming the file, once for each file: a start folder without shaders/
    // loses the skinned meshes and lit 3D units without any other sign.
    void ReportMissing(VLD3D* device, int entry);
    void MarkTransformsDirty() { transformsDirty_ = true; }
    bool TakeTransformsDirty()
    {
        const bool dirty = transformsDirty_;
        transformsDirty_ = false;
        return dirty;
    }

    // Reads a shader file and makes the shader; null on any failure.
    static VLD3DVertexShader* LoadVertex(VLD3D* device, const std::string& path);
    static VLD3DPixelShader* LoadPixel(VLD3D* device, const std::string& path);

private:
    u32 vertexVersion_ = 0;
    u32 pixelVersion_ = 0;
    bool vertexUsable_ = false;
    bool pixelUsable_ = false;
    bool transformsDirty_ = true;
    bool missingReported_[kEntries] = {};
    std::string folder_;
    VLD3DVertexShader* vertex_[kEntries] = {};
    VLD3DPixelShader* pixel_[kEntries] = {};
};

} // namespace vlx
