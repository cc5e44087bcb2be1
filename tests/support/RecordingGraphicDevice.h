/*
 * Provides a graphic device whose single object answers the device, 2D, 3D and texture-limit
 * interfaces, for tests that check what the managers ask of it. CreateTexture builds
 * RecordingTexture objects over plain byte buffers, with 12 padding bytes after each row, so code
 * that steps rows by width instead of by the returned pitch writes in the wrong place. The device
 * logs 2D calls, texture requests and mode changes as text in calls, and copies each Draw2D's
 * parameters into draws. The textures themselves raise and lower liveTextures, so a test can see
 * leaks. Most 3D operations succeed and do nothing, while creating lights and buffers fails.
 */
#pragma once
// A graphic device for the managers' tests: the three faces of one object,
// with textures kept in CPU memory (rows padded, so that a pitch mistake
// shows), chosen capability bits, screen mode and display sizes, and a list
// of the 2D calls it received.
#include <cstring>
#include <string>
#include <vector>
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLTexture.h"
#include "vlx/IVLTextureLimits.h"

namespace vlxtest {

class RecordingTexture : public vlx::IVLTexture {
public:
    static constexpr int kPadding = 12; // bytes after each row

    // live must point at a counter that outlives the texture; the constructor raises it and the
    // destructor lowers it.
    RecordingTexture(const vlx::VLTextureDesc& desc, int* live) : desc(desc), live_(live)
    {
        // Relies on the DXT formats forming one run from DXT1 to DXT5. Block formats store 4x4
        // texel blocks of 8 bytes for DXT1 and 16 bytes for the others.
        const bool compressed = desc.format >= vlx::VL_TEXTURE_DXT1 && desc.format <= vlx::VL_TEXTURE_DXT5;
        rows = compressed ? (desc.height + 3) / 4 : desc.height;
        const int rowBytes =
            compressed ? (desc.width + 3) / 4 * (desc.format == vlx::VL_TEXTURE_DXT1 ? 8 : 16) : desc.width * 4;
        pitch = rowBytes + kPadding;
        // Prefilled with 0xCD so bytes the code never wrote can be told apart from written zeros.
        bytes.assign(std::size_t(pitch) * rows, 0xCD);
        size[0] = desc.width;
        size[1] = desc.height;
        ++*live_;
    }
    ~RecordingTexture() override { --*live_; }

    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++count; }
    int Release() override
    {
        // The count starts at 1 for the creator. The last Release deletes the texture, after which
        // its pointer in the device's created list must not be used.
        if (--count > 0) return count;
        delete this;
        return 0;
    }
    int Lock(const vlx::VLRect*, void** bits, int* pitchOut) override
    {
        // A second Lock before Unlock fails. The rectangle is ignored: the whole buffer and its
        // padded pitch are always returned.
        if (locked || refuseLocks) return 1;
        locked = true;
        *bits = bytes.data();
        *pitchOut = pitch;
        return 0;
    }
    int Unlock() override
    {
        locked = false;
        // Every Unlock counts as an upload, even without a matching successful Lock.
        ++uploads;
        return 0;
    }
    const vlx::s32* GetSize() override { return size; }
    vlx::u32 GetMemorySize() override { return vlx::u32(bytes.size()); }

    // The 32-bit pixel at (x, y) of an uncompressed texture.
    vlx::u32 Pixel(int x, int y) const
    {
        vlx::u32 value;
        // The byte offset is y * pitch + x * 4, so (2, 1) at pitch 52 is byte 60; memcpy avoids an
        // unaligned read. The result only means something for uncompressed textures.
        std::memcpy(&value, bytes.data() + std::size_t(y) * pitch + std::size_t(x) * 4, 4);
        return value;
    }

    vlx::VLTextureDesc desc;
    std::vector<vlx::u8> bytes;
    int pitch = 0;
    int rows = 0;
    int count = 1;
    int uploads = 0;
    bool locked = false;
    bool refuseLocks = false;
    vlx::s32 size[2] = {0, 0};

private:
    int* live_;
};

class RecordingGraphicDevice : public vlx::IVLGraphicDevice3D, public vlx::IVLTextureLimits {
public:
    RecordingGraphicDevice()
    {
        // Matches rect, the rectangle GetScreenRect reports; SetScreenMode later updates mode but
        // not rect.
        mode.width = 800;
        mode.height = 600;
    }

    int maxTextureSide = 2048;      // what CreateTexture makes and IVLTextureLimits tells
    std::vector<std::string> calls; // 2D calls, texture creation and mode changes
    std::vector<vlx::VLDraw2DParams> draws;
    // Raw pointers to every texture made, in creation order; the device does not own them.
    std::vector<RecordingTexture*> created;
    int liveTextures = 0;
    int caps = 0;
    bool refuseTextures = false;
    // Copied into each texture at creation, so changing it later leaves existing textures as they
    // were.
    bool refuseLocks = false; // textures made meanwhile refuse every lock
    vlx::VLScreenMode mode;
    std::vector<vlx::VLScreenMode> displaySizes;
    vlx::VLVideoMemory memory;
    vlx::VLRect4 rect = {0, 0, 800, 600};

    // The texture of a resource as the device would bind it.
    static RecordingTexture* Of(vlx::IVLResourceTexture* resource)
    {
        // Assumes the resource's texture came from this device's CreateTexture; the static_cast
        // does no check.
        return resource ? static_cast<RecordingTexture*>(resource->GetTexture()) : nullptr;
    }

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        // The same object answers all four interfaces, so a caller can reach any of them from any
        // other.
        if (vlx::AnswerInterface<vlx::IVLGraphicDevice>(id, out, this)) return 0;
        if (vlx::AnswerInterface<vlx::IVLGraphicDevice2D>(id, out, this)) return 0;
        if (vlx::AnswerInterface<vlx::IVLGraphicDevice3D>(id, out, this)) return 0;
        if (vlx::AnswerInterface<vlx::IVLTextureLimits>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }

    // IVLGraphicDevice
    int GetClearFlags() override { return 0; }
    int SetClearTarget(int) override { return 0; }
    int GetClearTarget() override { return 0; }
    int BeginScene(int) override { return 0; }
    int EndScene() override { return 0; }
    int Clear() override { return 0; }
    int Present() override { return 0; }
    const vlx::VLRect4* GetScreenRect() override { return &rect; }
    int SetViewport(const vlx::VLRect4*) override { return 0; }
    int CaptureScreen(void*, bool) override { return 1; }
    int Reset() override { return 0; }
    int GetAdapterDescription(std::string* out) override
    {
        *out = "Recording device";
        return 0;
    }
    int SetScreenMode(const vlx::VLScreenMode* value) override
    {
        calls.push_back("SetScreenMode " + std::to_string(value->width) + "x" + std::to_string(value->height));
        mode = *value;
        return 0;
    }
    const vlx::VLScreenMode* GetScreenMode() override { return &mode; }
    const std::vector<vlx::VLScreenMode>* GetScreenModes() override { return &displaySizes; }
    int GetVideoMemory(vlx::VLVideoMemory* out) override
    {
        *out = memory;
        return 0;
    }
    int GetMaxTextureSide() override { return maxTextureSide; }

    // IVLGraphicDevice2D
    int CreateTexture(const vlx::VLTextureDesc* desc, vlx::IVLTexture** out) override
    {
        // Logged before the checks, so refused requests appear in calls too. A width or height of
        // zero or above maxTextureSide, or refuseTextures being set, gives 1 and a null texture.
        calls.push_back("CreateTexture " + std::to_string(desc->width) + "x" + std::to_string(desc->height) + " f" +
                        std::to_string(desc->format) + " d" + std::to_string(desc->dynamic) + " r" +
                        std::to_string(desc->renderTarget) + " m" + std::to_string(desc->mipmaps));
        *out = nullptr;
        if (refuseTextures || desc->width <= 0 || desc->height <= 0 || desc->width > maxTextureSide ||
            desc->height > maxTextureSide)
            return 1;
        auto* texture = new RecordingTexture(*desc, &liveTextures);
        texture->refuseLocks = refuseLocks;
        created.push_back(texture);
        *out = texture;
        return 0;
    }
    int SetTexture(int stage, vlx::IVLResourceTexture* texture) override
    {
        calls.push_back("SetTexture " + std::to_string(stage) + (texture ? " set" : " null"));
        return 0;
    }
    int Draw2D(const vlx::VLDraw2DParams* params) override
    {
        calls.push_back("Draw2D");
        // Stored as a copy, so the test can read the parameters after the caller's struct is gone.
        draws.push_back(*params);
        return 0;
    }
    int DrawLine2D(const int (*from)[2], const int (*to)[2], vlx::u32) override
    {
        // Logs the points as comma-joined values, for example "DrawLine2D 1,2 3,4".
        calls.push_back("DrawLine2D " + Ints(*from, 2) + " " + Ints(*to, 2));
        return 0;
    }
    int DrawRect2D(const int (*r)[4], vlx::u32, vlx::IVLPixelShader*) override
    {
        calls.push_back("DrawRect2D " + Ints(*r, 4));
        return 0;
    }
    int DrawTriangle2D(const int (*points)[6], vlx::u32) override
    {
        calls.push_back("DrawTriangle2D " + Ints(*points, 6));
        return 0;
    }
    int SetRenderTarget(vlx::IVLTexture* texture) override
    {
        calls.push_back(std::string("SetRenderTarget ") + (texture ? "texture" : "null"));
        return 0;
    }
    int LoadPixelShader(const std::string*, vlx::IVLPixelShader** out) override
    {
        *out = nullptr;
        // Shader loading reports success but hands back a null shader.
        return 0;
    }

    // IVLGraphicDevice3D
    int CreateLight(vlx::IVLLight** out) override
    {
        *out = nullptr;
        return 1;
    }
    // Every transform reads back as identity, because SetTransform stores nothing.
    const vlx::VLFloat16* GetTransform(int) override { return &matrix_; }
    int SetTransform(int, const vlx::VLFloat16*) override { return 0; }
    int SetBoneMatrices(const vlx::VLFloat16*, unsigned) override { return 0; }
    int DrawLine3D(const vlx::VLFloat6*, vlx::u32, int) override { return 0; }
    int DrawShadowVolume(vlx::VLIndexBuffer*, const void*, unsigned, unsigned) override { return 0; }
    int DrawShadowVolumeBuffer(vlx::VLIndexBuffer*, vlx::IVLVertexBuffer*) override { return 0; }
    int FillScreen(vlx::u32) override { return 0; }
    int SetMultisample(int) override { return 0; }
    int GetCapabilities() override { return caps; }
    int DrawIndexedUser(const vlx::u16*, unsigned, const void*, unsigned, unsigned) override { return 0; }
    int DrawIndexedTemp(vlx::VLIndexBuffer*, const void*, unsigned, unsigned, vlx::IVLVertexDeclaration*) override
    {
        return 0;
    }
    int DrawIndexed(vlx::VLIndexBuffer*, vlx::IVLVertexBuffer*, vlx::IVLVertexDeclaration*) override { return 0; }
    int GetZStencilBuffer(vlx::IVLZStencilBuffer** out) override
    {
        *out = nullptr;
        return 1;
    }
    int SetZStencilBuffer(vlx::IVLZStencilBuffer*) override { return 0; }
    int ClearZStencil(vlx::IVLZStencilBuffer*, bool, bool) override { return 0; }
    int CopyZStencil(vlx::IVLZStencilBuffer*, vlx::IVLZStencilBuffer*, bool, bool) override { return 0; }
    int SetRenderStates(const vlx::VLRenderStates*) override { return 0; }
    int LoadVertexShader(const std::string*, vlx::IVLVertexShader** out) override
    {
        *out = nullptr;
        return 0;
    }
    int CreateVertexBuffer(int, unsigned, unsigned, const vlx::VLVertexFormat*, vlx::IVLVertexBuffer** out) override
    {
        *out = nullptr;
        return 1;
    }
    int ReleaseVertexBuffer(vlx::IVLVertexBuffer*) override { return 0; }
    int CreateIndexBuffer(int, unsigned, vlx::VLIndexBuffer** out) override
    {
        *out = nullptr;
        return 1;
    }
    int ReleaseIndexBuffer(vlx::VLIndexBuffer*) override { return 0; }
    int FillIndexBuffer(const vlx::u16*, unsigned, vlx::VLIndexBuffer*) override { return 0; }
    int FillVertexBuffer(const void*, unsigned, unsigned, vlx::IVLVertexBuffer*) override { return 0; }
    int CreateVertexDeclaration(const vlx::VLVertexFormat*, vlx::IVLVertexDeclaration** out) override
    {
        *out = nullptr;
        return 1;
    }
    int SetFog(vlx::u32, float, float) override { return 0; }
    int SelectLights(const vlx::VLFloat3*) override { return 0; }

private:
    static std::string Ints(const int* values, int count)
    {
        std::string text;
        // Joins the values with commas and no trailing separator: {5, -1} gives "5,-1".
        for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(values[i]);
        return text;
    }

    vlx::VLFloat16 matrix_ = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

} // namespace vlxtest
