/*
 * Declares the 3D face of the graphic device. Through virtual inheritance it sits on the 2D face
 * and the base device, so one object answers all three interfaces. Geometry can go through device
 * buffers: create them with CreateVertexBuffer and CreateIndexBuffer, load them with the Fill
 * calls, then draw them with DrawIndexed and a vertex declaration. DrawIndexedUser and
 * DrawIndexedTemp take vertices from caller memory instead. Transforms, lights, fog, render states
 * and depth-stencil buffers are further state set on the same object.
 */
#pragma once
#include <string>
#include "IVLGraphicDevice2D.h"
#include "VLFloatArrays.h"
#include "VLIndexBuffer.h"
#include "VLRenderStates.h"
#include "VLVertexFormat.h"

namespace vlx {

class IVLLight;
class IVLVertexBuffer;
class IVLVertexDeclaration;
class IVLVertexShader;
class IVLZStencilBuffer;

// Capability bits of IVLGraphicDevice3D::GetCapabilities.
enum VLDeviceCaps : int {
    // The bits are ORed together in the GetCapabilities result, so test each one with a bitwise
    // AND.
    VL_CAPS_STENCIL_SHADOWS = 0x1,
    VL_CAPS_HW_SKINNING = 0x2,
    VL_CAPS_ALWAYS = 0x4,
    VL_CAPS_DEPTH_COPIES = 0x8,
    VL_CAPS_NORMAL_MAPS = 0x10,
    VL_CAPS_PIXEL_SHADERS = 0x20,
    VL_CAPS_VERTEX_SHADERS = 0x40,
    VL_CAPS_DXT = 0x80,
};

// Matrices of GetTransform/SetTransform; 3..129 are extra matrices for shaders.
enum VLTransformKind : int { VL_TRANSFORM_VIEW = 0, VL_TRANSFORM_PROJECTION = 1, VL_TRANSFORM_WORLD = 2 };

// The graphic device's 3D face. Matrices are 16 floats in rows (row vectors).
// The first int argument of CreateVertexBuffer and CreateIndexBuffer is not read.
class IVLGraphicDevice3D : public virtual IVLGraphicDevice2D {
public:
    static constexpr u64 IID = VLID_IVLGraphicDevice3D;

    virtual int CreateLight(IVLLight** out) = 0;
    virtual const VLFloat16* GetTransform(int kind) = 0;
    virtual int SetTransform(int kind, const VLFloat16* m) = 0;
    // count is the number of 16-float matrices read from m, so the block holds 16 * count floats.
    virtual int SetBoneMatrices(const VLFloat16* m, unsigned count) = 0;
    virtual int DrawLine3D(const VLFloat6* fromTo, u32 colour, int flags) = 0;
    virtual int DrawShadowVolume(VLIndexBuffer* ib, const void* vertices, unsigned count, unsigned stride) = 0;
    virtual int DrawShadowVolumeBuffer(VLIndexBuffer* ib, IVLVertexBuffer* vb) = 0;
    virtual int FillScreen(u32 colour) = 0;
    virtual int SetMultisample(int level) = 0;
    virtual int GetCapabilities() = 0;
    // The indices are 16-bit, so a single call can address at most 65536 vertices, numbered 0 to
    // 65535.
    virtual int DrawIndexedUser(const u16* indices, unsigned indexCount, const void* vertices, unsigned vertexCount,
                                unsigned stride) = 0;
    virtual int DrawIndexedTemp(VLIndexBuffer* ib, const void* vertices, unsigned vertexCount, unsigned stride,
                                IVLVertexDeclaration* decl) = 0;
    virtual int DrawIndexed(VLIndexBuffer* ib, IVLVertexBuffer* vb, IVLVertexDeclaration* decl) = 0;
    virtual int GetZStencilBuffer(IVLZStencilBuffer** out) = 0;
    virtual int SetZStencilBuffer(IVLZStencilBuffer* buffer) = 0;
    virtual int ClearZStencil(IVLZStencilBuffer* buffer, bool depth, bool stencil) = 0;
    virtual int CopyZStencil(IVLZStencilBuffer* source, IVLZStencilBuffer* destination, bool depth, bool stencil) = 0;
    virtual int SetRenderStates(const VLRenderStates* states) = 0;
    // Returns 0 always; out is null on failure.
    virtual int LoadVertexShader(const std::string* path, IVLVertexShader** out) = 0;
    // The buffer holds count vertices of stride bytes each; for example, 100 vertices with a
    // 32-byte stride take 3200 bytes.
    virtual int CreateVertexBuffer(int unused, unsigned count, unsigned stride, const VLVertexFormat* format,
                                   IVLVertexBuffer** out) = 0;
    // Pair each created buffer with its matching Release call on this device.
    virtual int ReleaseVertexBuffer(IVLVertexBuffer* vb) = 0;
    virtual int CreateIndexBuffer(int unused, unsigned count, VLIndexBuffer** out) = 0;
    virtual int ReleaseIndexBuffer(VLIndexBuffer* ib) = 0;
    // The source comes first and the target buffer last here, the reverse of the Create calls.
    virtual int FillIndexBuffer(const u16* src, unsigned count, VLIndexBuffer* ib) = 0;
    virtual int FillVertexBuffer(const void* src, unsigned count, unsigned stride, IVLVertexBuffer* vb) = 0;
    virtual int CreateVertexDeclaration(const VLVertexFormat* format, IVLVertexDeclaration** out) = 0;
    virtual int SetFog(u32 colour, float start, float end) = 0;
    virtual int SelectLights(const VLFloat3* position) = 0;

protected:
    // The destructor is protected and non-virtual, so callers cannot delete the device through
    // this interface.
    ~IVLGraphicDevice3D() = default;
};

} // namespace vlx
