// 2D drawing: quads, lines, rectangles, triangles and the shadow fill.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "VLD3DPixelShader.h"
#include "VLD3DTexture.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// 16-bit indices: four vertices a quad. A batch that reaches this many quads
// is drawn before it takes more, so that no call, however many quads it
// brings (a text of a million glyphs), grows the vertex ring past a few
// batches or loses the rest of the frame's quads when it cannot be stored.
constexpr std::size_t kMaxQuads = 16384;
// The 2D vertex ring holds at least this many batches of the largest size
// seen, and never less than a full index list's vertices: it starts again
// from its front, with fresh storage, at most once in as many flushes.
constexpr std::size_t kRingBatches = 4;
constexpr std::size_t kMinRingVertices = kMaxQuads * 4;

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
    if (batch_.size() >= kMaxQuads * 4 && !runs_.empty()) {
        const VL2DStates states = runs_.back().states;
        FlushQuads();
        Queue2DRun(states);
    }
    const float z = depth >= 0 ? depth : 0.0f;
    const float tw = float(textureSize[0]), th = float(textureSize[1]);
    const float u0 = (float(source.left) + 0.5f) / tw, u1 = (float(source.right) + 0.5f) / tw;
    const float v0 = (float(source.top) + 0.5f) / th, v1 = (float(source.bottom) + 0.5f) / th;
    // A source rectangle may span more than the int range.
    const float w = (float(source.right) - float(source.left)) * scale[0];
    const float h = (float(source.bottom) - float(source.top)) * scale[1];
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

void VLD3D::Queue2DRun(const VL2DStates& states)
{
    d9::Texture* texture = states.textured ? stageTextures_[0] : nullptr;
    if (!runs_.empty() && runs_.back().states == states && runs_.back().texture == texture &&
        runs_.back().firstQuad < batch_.size() / 4)
        return;
    if (!runs_.empty() && runs_.back().firstQuad == batch_.size() / 4) {
        // The last run got no quad: this one takes its place.
        if (runs_.back().texture) runs_.back().texture->Release();
        runs_.pop_back();
    }
    if (texture) texture->AddRef();
    VL2DRun run;
    run.states = states;
    run.texture = texture;
    run.firstQuad = batch_.size() / 4;
    runs_.push_back(run);
}

bool VLD3D::Upload2DVertices(std::size_t* firstVertex)
{
    if (!quadIndices_) {
        // Every range draws from the front of one quad index list.
        if (d9::Failed(device_->CreateIndexBuffer(unsigned(kMaxQuads * 12), d9::USAGE_WRITEONLY, d9::FMT_INDEX16,
                                                  d9::POOL_MANAGED, &quadIndices_)))
            return false;
        void* bits = nullptr;
        if (d9::Failed(quadIndices_->Lock(0, 0, &bits, 0))) {
            // An unfilled list would reach past the vertices: none is kept.
            quadIndices_->Release();
            quadIndices_ = nullptr;
            return false;
        }
        u16* list = static_cast<u16*>(bits);
        for (std::size_t q = 0; q < kMaxQuads; ++q) {
            const u16 b = u16(q * 4);
            const u16 quad[6] = {b, u16(b + 1), u16(b + 2), b, u16(b + 2), u16(b + 3)};
            std::copy(quad, quad + 6, list + q * 6);
        }
        quadIndices_->Unlock();
    }
    // The vertices go after the last batch's, with a lock that waits for no
    // queued draw; a batch that no longer fits starts the ring again with a
    // discarding lock, which gives the buffer fresh storage.
    const std::size_t count = batch_.size();
    if (count > quadVertexCapacity_ / kRingBatches) {
        // The ring grows to hold several of the largest batch seen and is kept.
        std::size_t capacity = quadVertexCapacity_ ? quadVertexCapacity_ : kMinRingVertices;
        while (capacity / kRingBatches < count) capacity *= 2;
        if (quadVertices_) quadVertices_->Release();
        quadVertices_ = nullptr;
        quadVertexCapacity_ = 0;
        quadVertexUsed_ = 0;
        if (d9::Failed(device_->CreateVertexBuffer(unsigned(capacity * sizeof(VL2DVertex)),
                                                   d9::USAGE_DYNAMIC | d9::USAGE_WRITEONLY, d9::POOL_DEFAULT,
                                                   &quadVertices_)))
            return false;
        quadVertexCapacity_ = capacity;
    }
    d9::DWORD flags = d9::LOCK_NOOVERWRITE;
    if (quadVertexUsed_ == 0 || quadVertexUsed_ + count > quadVertexCapacity_) {
        flags = d9::LOCK_DISCARD;
        quadVertexUsed_ = 0;
    }
    void* bits = nullptr;
    const unsigned bytes = unsigned(count * sizeof(VL2DVertex));
    if (d9::Failed(quadVertices_->Lock(unsigned(quadVertexUsed_ * sizeof(VL2DVertex)), bytes, &bits, flags)))
        return false;
    std::memcpy(bits, batch_.data(), bytes);
    if (d9::Failed(quadVertices_->Unlock())) return false;
    *firstVertex = quadVertexUsed_;
    quadVertexUsed_ += count;
    return true;
}

void VLD3D::FlushQuads()
{
    // A run's pixel shader uploads its constants while the batch is drawn,
    // and that upload asks for pending quads to be drawn first: they are being drawn.
    if (drawing2D_) return;
    drawing2D_ = true;
    if (!batch_.empty()) {
        std::size_t firstVertex = 0;
        if (Upload2DVertices(&firstVertex)) {
            Draw2DRuns(firstVertex);
        } else {
            LogError("Draw2D error", d9::E_OUTOFMEMORY);
        }
    }
    Clear2DQueue();
    drawing2D_ = false;
}

void VLD3D::Draw2DRuns(std::size_t firstVertex)
{
    device_->SetVertexDeclaration(StandardDeclaration(1));
    device_->SetStreamSource(0, quadVertices_, 0, sizeof(VL2DVertex));
    device_->SetIndices(quadIndices_);
    d9::Texture* bound = stageTextures_[0];
    const std::size_t quads = batch_.size() / 4;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const VL2DRun& run = runs_[r];
        const std::size_t end = r + 1 < runs_.size() ? runs_[r + 1].firstQuad : quads;
        if (end == run.firstQuad) continue;
        Apply2DStates(&run.states);
        if (run.states.textured && run.texture != bound) {
            device_->SetTexture(0, run.texture);
            bound = run.texture;
        }
        // A batch holds no more quads than the index list reaches.
        const std::size_t n = end - run.firstQuad;
        const d9::HRESULT hr = device_->DrawIndexedPrimitive(d9::PT_TRIANGLELIST, int(firstVertex + run.firstQuad * 4),
                                                             0, unsigned(n * 4), 0, unsigned(n * 2));
        if (d9::Failed(hr)) LogError("Draw2D error", hr);
    }
    if (bound != stageTextures_[0]) device_->SetTexture(0, stageTextures_[0]);
}

void VLD3D::Clear2DQueue()
{
    for (VL2DRun& run : runs_)
        if (run.texture) run.texture->Release();
    runs_.clear();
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
    // The frame's calls wait in the batch, each in a run of its states and
    // texture, until another entry point draws or changes the device: then the
    // runs are drawn in order from one upload of their vertices.
    Queue2DRun(states);
    for (std::size_t i = 0; i < p->destinations.size(); ++i) {
        IVLResourceTexture* resource = stageObjects_[0];
        IVLTexture* texture = resource ? resource->GetTexture() : nullptr;
        if (!texture) continue;
        const s32* size = texture->GetSize();
        const VLRect* region = resource->GetRegion();
        VLRect2D source;
        if (i < p->sources.size()) {
            source = p->sources[i];
            // A source a module gives may sit at the ends of the int range.
            if (region) {
                source.left = SaturatedSum(source.left, region->left);
                source.top = SaturatedSum(source.top, region->top);
                source.right = SaturatedSum(source.right, region->right);
                source.bottom = SaturatedSum(source.bottom, region->bottom);
            }
        } else if (region) {
            source = VLRect2D{region->left, region->top, region->right, region->bottom};
        } else {
            source = VLRect2D{0, 0, size[0], size[1]};
        }
        const float depth = (p->depthTest || p->depthWrite) ? p->depth : -1.0f;
        AddQuad(p->destinations[i], source, size, p->colour, p->scale, p->angle, depth);
        if (card_.family == VL_CARD_NVIDIA && i == 0) {
            FlushQuads();
            Queue2DRun(states);
        }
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
    Queue2DRun(states);
    const s32 unit[2] = {1, 1};
    const float scale[2] = {1, 1};
    // A module may give a rectangle from one end of the int range to the other.
    const s32 width = SaturatedSum((*rect)[2], -s64{(*rect)[0]});
    const s32 height = SaturatedSum((*rect)[3], -s64{(*rect)[1]});
    const VLRect2D source{0, 0, width, height};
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
    Queue2DRun(states);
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
