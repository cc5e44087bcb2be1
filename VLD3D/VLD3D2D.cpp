// 2D drawing: quads, lines, rectangles, triangles and the shadow fill.
#include <cmath>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DPixelShader.h"
#include "VLD3DTexture.h"
#include "vlx/IVLResourceTexture.h"

namespace vlx {

namespace {

// 16-bit indices: four vertices a quad.
constexpr std::size_t kMaxQuads = 16384;

VLD3DPixelShader* AsShader(IVLPixelShader* shader) { return static_cast<VLD3DPixelShader*>(shader); }

} // namespace

void VLD3D::MapPoint(float x, float y, float* outX, float* outY) const
{
    const int w = requested_.bufferWidth, h = requested_.bufferHeight;
    const int hw = w / 2 > 0 ? w / 2 : 1, hh = h / 2 > 0 ? h / 2 : 1;
    *outX = (x - float(hw)) / float(hw);
    *outY = (float(h - hh) - y) / float(hh);
}

void VLD3D::AddQuad(const VLPoint2D& dest, const VLRect2D& source, const s32* textureSize, u32 colour,
                    const float* scale, float angle, float depth)
{
    const float z = depth >= 0 ? depth : 0.0f;
    const float tw = float(textureSize[0]), th = float(textureSize[1]);
    const float u0 = (float(source.left) + 0.5f) / tw, u1 = (float(source.right) + 0.5f) / tw;
    const float v0 = (float(source.top) + 0.5f) / th, v1 = (float(source.bottom) + 0.5f) / th;
    const float w = float(source.right - source.left) * scale[0];
    const float h = float(source.bottom - source.top) * scale[1];
    float px[4], py[4];
    if (std::fabs(angle) < 0.0001f) {
        px[0] = px[3] = float(dest.x);
        px[1] = px[2] = float(dest.x) + w;
        py[0] = py[1] = float(dest.y);
        py[2] = py[3] = float(dest.y) + h;
    } else {
        const float cx = float(dest.x) + w / 2, cy = float(dest.y) + h / 2;
        const float c = std::cos(angle), s = std::sin(angle);
        const float dx[4] = {-w / 2, w / 2, w / 2, -w / 2};
        const float dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
        for (int i = 0; i < 4; ++i) {
            px[i] = cx + dx[i] * c - dy[i] * s;
            py[i] = cy + dx[i] * s + dy[i] * c;
        }
    }
    const float u[4] = {u0, u1, u1, u0};
    const float v[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        VL2DVertex vertex;
        MapPoint(px[i], py[i], &vertex.x, &vertex.y);
        vertex.z = z;
        vertex.colour = colour;
        vertex.u = u[i];
        vertex.v = v[i];
        batch_.push_back(vertex);
    }
}

void VLD3D::FlushPendingQuads()
{
    if (!batch_.empty() && std::this_thread::get_id() == deviceThread_) FlushQuads();
}

void VLD3D::FlushQuads()
{
    if (batch_.empty()) return;
    device_->SetVertexDeclaration(StandardDeclaration(1));
    // A batch beyond the reach of 16-bit indices is drawn in parts.
    const std::size_t quads = batch_.size() / 4;
    for (std::size_t first = 0; first < quads; first += kMaxQuads) {
        const std::size_t n = quads - first < kMaxQuads ? quads - first : kMaxQuads;
        // The quads' index list is the same for every batch: it grows once
        // to the largest batch seen and is kept, so a steady frame allocates nothing.
        for (std::size_t q = quadIndices_.size() / 6; q < n; ++q) {
            const u16 b = u16(q * 4);
            const u16 list[6] = {b, u16(b + 1), u16(b + 2), b, u16(b + 2), u16(b + 3)};
            quadIndices_.insert(quadIndices_.end(), list, list + 6);
        }
        const d9::HRESULT hr = device_->DrawIndexedPrimitiveUP(d9::PT_TRIANGLELIST, 0, unsigned(n * 4),
                                                               unsigned(n * 2), quadIndices_.data(), d9::FMT_INDEX16,
                                                               batch_.data() + first * 4, sizeof(VL2DVertex));
        if (d9::Failed(hr)) LogError("Draw2D error", hr);
    }
    batch_.clear();
}

int VLD3D::Draw2D(const VLDraw2DParams* p)
{
    if (!device_ || !p) return 1;
    VLD3DDeviceLock guard(lock_);
    VL2DStates states;
    states.textureAlpha = p->textureAlpha != 0;
    states.vertexAlpha = (p->colour >> 24) < 255;
    states.textured = true;
    states.depthTest = p->depthTest != 0;
    states.depthWrite = p->depthWrite != 0;
    states.alphaRef = p->alphaRef;
    states.pixelShader = AsShader(p->pixelShader);
    // Consecutive calls with the same states and textures join one draw: the
    // quads wait in the batch until a call differs or another entry point
    // flushes them. The states are already applied for a joining call.
    if (batch_.empty() || !(states == batchStates_)) {
        FlushQuads();
        Apply2DStates(&states);
        batchStates_ = states;
    }
    for (std::size_t i = 0; i < p->destinations.size(); ++i) {
        IVLResourceTexture* resource = stageObjects_[0];
        IVLTexture* texture = resource ? resource->GetTexture() : nullptr;
        if (!texture) continue;
        const s32* size = texture->GetSize();
        const VLRect* region = resource->GetRegion();
        VLRect2D source;
        if (i < p->sources.size()) {
            source = p->sources[i];
            if (region) {
                source.left += region->left;
                source.top += region->top;
                source.right += region->right;
                source.bottom += region->bottom;
            }
        } else if (region) {
            source = VLRect2D{region->left, region->top, region->right, region->bottom};
        } else {
            source = VLRect2D{0, 0, size[0], size[1]};
        }
        const float depth = (p->depthTest || p->depthWrite) ? p->depth : -1.0f;
        AddQuad(p->destinations[i], source, size, p->colour, p->scale, p->angle, depth);
        if (card_.family == VL_CARD_NVIDIA && i == 0) FlushQuads();
    }
    // A pixel shader's constants belong to this call; a card of the NVIDIA
    // family draws each call as it comes, its first item alone.
    if (states.pixelShader || card_.family == VL_CARD_NVIDIA) FlushQuads();
    return 0;
}

int VLD3D::DrawRect2D(const int (*rect)[4], u32 colour, IVLPixelShader* shader)
{
    if (!device_ || !rect) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    VL2DStates states;
    states.vertexAlpha = (colour >> 24) < 255;
    states.pixelShader = AsShader(shader);
    Apply2DStates(&states);
    const s32 unit[2] = {1, 1};
    const float scale[2] = {1, 1};
    const VLRect2D source{0, 0, (*rect)[2] - (*rect)[0], (*rect)[3] - (*rect)[1]};
    AddQuad(VLPoint2D{(*rect)[0], (*rect)[1]}, source, unit, colour, scale, 0, -1);
    FlushQuads();
    return 0;
}

int VLD3D::FillScreen(u32 colour)
{
    if (!device_) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    VL2DStates states;
    states.vertexAlpha = (colour >> 24) < 255;
    states.stencilTest = true;
    Apply2DStates(&states);
    const s32 unit[2] = {1, 1};
    const float scale[2] = {1, 1};
    const VLRect2D source{0, 0, requested_.bufferWidth, requested_.bufferHeight};
    AddQuad(VLPoint2D{0, 0}, source, unit, colour, scale, 0, -1);
    FlushQuads();
    return 0;
}

int VLD3D::DrawLine2D(const int (*from)[2], const int (*to)[2], u32 colour)
{
    if (!device_ || !from || !to) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    VL2DStates states;
    states.vertexAlpha = (colour >> 24) < 255;
    Apply2DStates(&states);
    device_->SetVertexDeclaration(StandardDeclaration(1));
    VL2DVertex v[2] = {};
    MapPoint(float((*from)[0]), float((*from)[1]), &v[0].x, &v[0].y);
    MapPoint(float((*to)[0]), float((*to)[1]), &v[1].x, &v[1].y);
    v[0].colour = v[1].colour = colour;
    const d9::HRESULT hr = device_->DrawPrimitiveUP(d9::PT_LINELIST, 1, v, sizeof(VL2DVertex));
    if (d9::Failed(hr)) LogError("DrawLine2D error", hr);
    return 0;
}

int VLD3D::DrawTriangle2D(const int (*points)[6], u32 colour)
{
    if (!device_ || !points) return 1;
    VLD3DDeviceLock guard(lock_);
    FlushPendingQuads();
    VL2DStates states;
    states.vertexAlpha = (colour >> 24) < 255;
    Apply2DStates(&states);
    device_->SetVertexDeclaration(StandardDeclaration(1));
    VL2DVertex v[3] = {};
    for (int i = 0; i < 3; ++i) {
        MapPoint(float((*points)[i * 2]), float((*points)[i * 2 + 1]), &v[i].x, &v[i].y);
        v[i].colour = colour;
    }
    const u16 indices[3] = {0, 1, 2};
    const d9::HRESULT hr =
        device_->DrawIndexedPrimitiveUP(d9::PT_TRIANGLELIST, 0, 3, 1, indices, d9::FMT_INDEX16, v, sizeof(VL2DVertex));
    if (d9::Failed(hr)) LogError("DrawTriangle error", hr);
    return 0;
}

} // namespace vlx
