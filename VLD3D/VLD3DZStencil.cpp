// The depth-stencil pool and the stencil shadow volumes.
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DLight.h"
#include "VLD3DVertexBuffer.h"
#include "VLD3DZStencilBuffer.h"

namespace vlx {

int VLD3D::GetZStencilBuffer(IVLZStencilBuffer** out)
{
    if (!out) return 1;
    *out = nullptr;
    if (!device_ || !pool_) return 1;
    // The surface matches the current screen mode's buffer size, and the buffer goes into pool_,
    // from which RemoveZStencilBuffer takes it out.
    const VLScreenMode* mode = GetScreenMode();
    d9::Surface* surface = CreateDepthSurface(unsigned(mode->bufferWidth), unsigned(mode->bufferHeight));
    if (!surface) return 1;
    VLD3DZStencilBuffer* buffer = new VLD3DZStencilBuffer(surface);
    pool_->insert(buffer);
    *out = buffer;
    return 0;
}

void VLD3D::RemoveZStencilBuffer(VLD3DZStencilBuffer* buffer)
{
    if (pool_) pool_->erase(buffer);
    // Removing the buffer in use puts the device's default depth surface back.
    if (currentZStencil_ == buffer) {
        currentZStencil_ = nullptr;
        if (device_) device_->SetDepthStencilSurface(defaultDepth_);
    }
}

int VLD3D::SetZStencilBuffer(IVLZStencilBuffer* buffer)
{
    // Needs a depth format with stencil. A null buffer selects the default depth surface, and
    // selecting the current one returns before taking the lock.
    if (!device_ || !depthHasStencil_) return 1;
    VLD3DZStencilBuffer* b = static_cast<VLD3DZStencilBuffer*>(buffer);
    if (b == currentZStencil_) return 0;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    device_->SetDepthStencilSurface(b ? b->Surface() : defaultDepth_);
    currentZStencil_ = b;
    return 0;
}

int VLD3D::ClearZStencil(IVLZStencilBuffer* buffer, bool depth, bool stencil)
{
    if (!device_ || !depthHasStencil_) return 1;
    if (!depth && !stencil) return 0;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    // The buffer bound on entry is bound again after the clear, so clearing another buffer leaves
    // the binding as it was.
    VLD3DZStencilBuffer* remembered = currentZStencil_;
    SetZStencilBuffer(buffer);
    d9::DWORD flags = 0;
    if (depth) flags |= d9::CLEAR_ZBUFFER;
    if (stencil) flags |= d9::CLEAR_STENCIL;
    // Depth clears to 1 and stencil to 0; the colour target is untouched.
    const d9::HRESULT hr = device_->Clear(0, nullptr, flags, 0, 1.0f, 0);
    SetZStencilBuffer(remembered);
    return d9::Failed(hr) ? 1 : 0;
}

int VLD3D::CopyZStencil(IVLZStencilBuffer* source, IVLZStencilBuffer* destination, bool depth, bool stencil)
{
    if (!device_ || !depthHasStencil_) return 1;
    if (!depth && !stencil) return 0;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    // A null source or destination means the default depth surface.
    d9::Surface* from = source ? static_cast<VLD3DZStencilBuffer*>(source)->Surface() : defaultDepth_;
    d9::Surface* to = destination ? static_cast<VLD3DZStencilBuffer*>(destination)->Surface() : defaultDepth_;
    if (!from || !to) return 1;
    // The whole surface is copied with point filtering, with the scene ended around the copy.
    device_->EndScene();
    const d9::HRESULT hr = device_->StretchRect(from, nullptr, to, nullptr, d9::TEXF_POINT);
    device_->BeginScene();
    return d9::Failed(hr) ? 1 : 0;
}

void VLD3D::DrawShadowPasses(VLIndexBuffer* ib, d9::VertexBuffer* vb, unsigned vertexCount, unsigned stride,
                             bool skinned)
{
    device_->SetIndices(static_cast<d9::IndexBuffer*>(ib->deviceBuffer));
    device_->SetStreamSource(0, vb, 0, stride);
    VLD3DLight* first = selected_.empty() ? nullptr : selected_[0];
    bool changed = false;
    // selected_[0] is overwritten for each shadow-casting light, so the selection is copied first
    // and put back at the end.
    const std::vector<VLD3DLight*> selection = selected_;
    for (std::size_t i = 0; i < selection.size(); ++i) {
        VLD3DLight* light = selection[i];
        if (!light->Parameters().castsShadow) continue;
        selected_[0] = light;
        // The light already in slot 0 needs no upload. Any other is uploaded as light 0, and
        // changed makes the first light be uploaded again afterwards.
        if (i != 0) {
            UploadLight(0, light);
            changed = true;
        }
        // Depth bias grows as the mesh comes nearer: 0.5 / d^2 in view space.
        const float* w = transforms_[2];
        const float* v = transforms_[0];
        float p[3];
        // p is the mesh origin in view space: the world translation (w[12], w[13], w[14]) through
        // the view matrix. At distance 10, d2 is 100 and the bias 0.005; at the view origin the
        // bias is 0.
        for (int c = 0; c < 3; ++c) p[c] = w[12] * v[c] + w[13] * v[4 + c] + w[14] * v[8 + c] + v[12 + c];
        const float d2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        VLRenderStates rs;
        rs.shaderVariant = VL_SHADER_SHADOW_VOLUME;
        rs.lighting = 0;
        rs.textureCount = 0;
        rs.colourWrite = 0;
        rs.depthWrite = 0;
        rs.depthTest = 1;
        rs.depthBias = d2 > 0 ? 0.5f / d2 : 0.0f;
        // Two stencil passes over the same triangles with opposite cull modes, the first
        // incrementing and the second decrementing, with colour and depth writes off and depth
        // test on.
        for (int pass = 0; pass < 2; ++pass) {
            rs.cullMode = pass == 0 ? 2 : 1;
            rs.stencilMode = pass == 0 ? VL_STENCIL_INCREMENT : VL_STENCIL_DECREMENT;
            SetRenderStates(&rs);
            FlushRenderStates(skinned, false);
            // Fewer than 3 indices draws nothing; otherwise count / 3 whole triangles are drawn.
            if (ib->count >= 3)
                device_->DrawIndexedPrimitive(d9::PT_TRIANGLELIST, 0, 0, vertexCount, 0, ib->count / 3);
        }
    }
    if (first) {
        selected_ = selection;
        if (changed) UploadLight(0, first);
    }
}

int VLD3D::DrawShadowVolumeBuffer(VLIndexBuffer* ib, IVLVertexBuffer* vb)
{
    VLD3DVertexBuffer* buffer = static_cast<VLD3DVertexBuffer*>(vb);
    if (!device_ || !ib || !ib->deviceBuffer || !buffer || !buffer->buffer) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    // Buffers with blend indices use standard declaration 6 and are drawn as skinned; others use
    // 5.
    device_->SetVertexDeclaration(StandardDeclaration(buffer->blendIndices ? 6 : 5));
    DrawShadowPasses(ib, buffer->buffer, buffer->count, buffer->stride, buffer->blendIndices);
    return 0;
}

int VLD3D::DrawShadowVolume(VLIndexBuffer* ib, const void* vertices, unsigned count, unsigned stride)
{
    if (!device_ || !ib || !ib->deviceBuffer || !vertices) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    d9::VertexBuffer* temp = FilledTempBuffer(vertices, count, stride);
    // A temporary buffer that can't be filled returns 0 with nothing drawn.
    if (!temp) return 0;
    device_->SetVertexDeclaration(StandardDeclaration(5));
    DrawShadowPasses(ib, temp, count, stride, false);
    return 0;
}

} // namespace vlx
