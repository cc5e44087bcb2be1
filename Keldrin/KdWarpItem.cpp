/*
 * Implements the warp item. A reload frees the records, resolves the pak path, mounts that pack
 * and reads "info.xml", and each quad in it becomes a record holding textures or a hidden movie
 * unit. Render, HitTest and DrawOverlay then walk the same records, placing each one with a world
 * matrix built from the unit's matrix, the record's face and sizeFactor_. Picture chooses, per
 * record and current frame, which texture is shown, and both drawing and image-list hit tests go
 * by that choice. Nothing loads, draws or hits until the shared services have connected at an
 * attach, because most steps go through Services().
 */
#include "KdWarpItem.h"
#include <cmath>
#include "KdItemDescription.h"
#include "KdWarpGeometry.h"
#include "KdWarpServices.h"
#include "vlx/IVLBink.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/IVLUnitDisplay3D.h"
#include "vlx/IVLUnitEmbeddable.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitShader.h"
#include "vlx/VLTextureDesc.h"

namespace vlx {

namespace {

// Two triangles, 0-1-2 and 0-2-3, which share the diagonal 0-2 and so cover the four record
// vertices as one quad.
const u16 kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Returns null until Connect has run after the last Forget or SetCore, so callers treat "not
// connected yet" the same as "no services".
KdWarpServices* Services()
{
    KdWarpServices* services = KdWarpServices::Instance();
    return services && services->Ready() ? services : nullptr;
}

// The one-bit hit mask of the texture at u, v; true when the texture has none.
bool MaskAllows(IVLResourceTexture* texture, float u, float v)
{
    // Any texture without a bit mask, or whose data can't be read, counts as hit everywhere.
    if (!texture || texture->GetHitDataMode() != VL_HIT_DATA_BITS) return true;
    const u8* data = nullptr;
    s32 rowLength = 0;
    const VLTextureDesc* desc = texture->GetDesc();
    if (texture->GetHitData(&data, &rowLength) != 0 || !data || !desc) return true;
    const int width = static_cast<int>(desc->width), height = static_cast<int>(desc->height);
    // The row length counts bits here, so a row shorter than the texture width can't be indexed
    // and is treated as no mask.
    if (width <= 0 || height <= 0 || rowLength < width) return true;
    auto clamp = [](int value, int size) { return value < 0 ? 0 : (value >= size ? size - 1 : value); };
    // u = 1.0 on a 64-wide texture rounds to column 64, which is clamped to 63.
    const int column = clamp(RoundToInt(u * width), width);
    // v runs upward while rows run downward. On a 32-high texture, v = 0.25 gives row
    // RoundToInt(24) = 24.
    const int row = clamp(RoundToInt((1.0f - v) * height), height);
    // Example: column 32, row 24 and row length 64 give bit 32 + 24*64 = 1568. That is byte 196,
    // bit 0, with bits taken from the low end of each byte.
    const u64 bit = static_cast<u64>(column) + static_cast<u64>(row) * static_cast<u64>(rowLength);
    return (data[bit / 8] >> (bit % 8) & 1) != 0;
}

} // namespace

int KdWarpItem::QueryInterface(const u64* id, void** out)
{
    // Only IVLUnitExternal is answered by this object; every other interface is asked of the
    // attached unit.
    if (AnswerInterface<IVLUnitExternal>(id, out, static_cast<IVLUnitExternal*>(this))) return VL_OK;
    if (unit_) return unit_->QueryInterface(id, out);
    *out = nullptr;
    return VL_NOINTERFACE;
}

int KdWarpItem::Release()
{
    // The destructor is protected, so reaching zero here is the only way an item is deleted.
    const int left = --refs_;
    if (left == 0) delete this;
    return left;
}

IVLUnit* KdWarpItem::Unit() const { return unit_; }

int KdWarpItem::Attach(IVLUnknown* unit)
{
    // The first attach after a device start is what looks the host interfaces up again.
    if (KdWarpServices* services = KdWarpServices::Instance()) services->Connect();
    unit_ = QueryInterfaceT<IVLUnitDisplay3D>(unit);
    if (unit_) unit_->SetDrawable(true);
    // Defaults are reset before OnAttached, so a subclass hook such as WarpSprite's depth
    // switch-off is not overwritten.
    depthTest_ = depthWrite_ = alphaBlend_ = true;
    sizeFactor_ = 1.0f;
    layer_ = 0;
    color_ = 0xFFFFFFFFu;
    frame_ = 0;
    maskThreshold_ = 128;
    loadAllFrames_ = false;
    OnAttached();
    return 0;
}

int KdWarpItem::Detach()
{
    // The subclass hook runs while the records still exist.
    OnDetaching();
    FreeRecords();
    unit_ = nullptr;
    return 0;
}

void KdWarpItem::FreeRecords()
{
    for (KdWarpRecord& record : records_) {
        for (IVLResourceTexture*& texture : record.textures) {
            if (texture) texture->Release();
            texture = nullptr;
        }
        // Only the sprite interface of the hidden movie unit is released; the player pointer is
        // just cleared.
        if (record.binkSprite) record.binkSprite->Release();
        record.binkSprite = nullptr;
        record.binkPlayer = nullptr;
    }
    records_.clear();
}

bool KdWarpItem::BeginReload()
{
    // Records are freed even when nothing will be read, so a failed reload leaves the item empty
    // rather than showing stale quads.
    FreeRecords();
    return unit_ && unit_->IsParentEnabled() && !pak_.empty() && Services();
}

void KdWarpItem::Reload()
{
    if (!BeginReload()) return;
    KdWarpServices* services = Services();
    packPath_.clear();
    // Without a serialize interface packPath_ stays empty, and the mount registered for the empty
    // path is used.
    if (services->serialize) services->serialize->GetAbsolutePath(unit_->GetIndex(), pak_, &packPath_);
    KdPackMount* mount = services->PackMount(packPath_);
    // packPath_ must be set before LoadFile, because BuildRecord passes Mount(), which looks up
    // packPath_, to each picture load.
    mount->Acquire();
    LoadFile("info.xml");
    mount->Release();
}

KdPackMount* KdWarpItem::Mount() const
{
    KdWarpServices* services = KdWarpServices::Instance();
    return services ? services->PackMount(packPath_) : nullptr;
}

int KdWarpItem::MountCount() const
{
    const KdPackMount* mount = Mount();
    return mount ? mount->Count() : 0;
}

int KdWarpItem::LoadFile(const std::string& path)
{
    KdWarpServices* services = Services();
    // Returns 1 only when the file can't be opened. Once it opens, the result is 0 whatever the
    // description parse gives.
    IVLFile* file = services ? services->file : nullptr;
    VLFileHandle handle = nullptr;
    if (!file || file->Open(path, VL_FILE_READ, &handle) != VL_OK || !handle) return 1;
    u32 size = 0;
    file->GetSize(handle, &size);
    std::string text(size, '\0');
    u32 count = 0;
    // A short read leaves zero bytes behind what was read: the text ends there.
    if (size > 0) file->Read(handle, &text[0], size, &count);
    file->Close(handle);
    LoadDescription(text.c_str());
    return 0;
}

int KdWarpItem::LoadDescription(const char* text)
{
    KdItemDescription description;
    // Only the values the description contains overwrite the current ones, and quads are appended:
    // records_ is not cleared here, so callers free first through BeginReload.
    if (!description.Parse(text)) return 1;
    if (description.hasPosition && unit_) unit_->SetPosition(&description.position);
    if (description.hasSizeFactor) sizeFactor_ = description.sizeFactor;
    if (description.hasLayer) layer_ = description.layer;
    for (const KdItemQuad& quad : description.quads) BuildRecord(quad);
    return 0;
}

void KdWarpItem::BuildRecord(const KdItemQuad& quad)
{
    KdWarpServices* services = Services();
    KdWarpRecord record;
    record.type = quad.type;
    record.face = quad.face;
    KdWarpGeometry::QuadVertices(quad.x1, quad.y1, quad.x2, quad.y2, record.vertices);
    record.paths = quad.paths;
    record.frameMap = quad.frameMap;
    record.name = quad.name;
    record.kind = quad.kind;
    if (quad.type == KD_RECORD_BINK) {
        IVLUnit* hidden = nullptr;
        if (services && services->factory && services->binkClass >= 0 &&
            services->factory->CreateHiddenUnit(services->binkClass, &hidden) == VL_OK && hidden) {
            record.binkSprite = QueryInterfaceT<IVLUnitEmbeddable>(hidden);
            record.binkPlayer = QueryInterfaceT<IVLBink>(hidden);
            // A hidden unit without the embeddable interface is released again, and the record
            // keeps no movie.
            if (!record.binkSprite) {
                hidden->Release();
                record.binkPlayer = nullptr;
            }
        }
        if (record.binkSprite) {
            record.binkSprite->AddEmbedder();
            const std::string alpha = "Alpha", file = "File";
            // The movie unit takes its alpha from this item's alphaBlend_ at build time and plays
            // the record's first path.
            record.binkSprite->SetAttributeByName(&alpha, alphaBlend_ ? "True" : "False");
            record.binkSprite->SetAttributeByName(&file, quad.paths.front().c_str());
        }
    } else if (!record.paths.empty()) {
        // One slot per path keeps texture indices equal to path indices, with unloaded pictures
        // left null.
        record.textures.assign(record.paths.size(), nullptr);
        // The picture the current frame shows (all of them on request).
        int shown = -1;
        // Example: frameMap {2, 0, 1} and frame_ 1 give shown = 0. Only paths[0] loads now, and
        // the others wait for LoadFrameImages.
        if (quad.type == KD_RECORD_IMAGE_LIST && frame_ < record.frameMap.size()) shown = record.frameMap[frame_];
        for (std::size_t i = 0; i < record.paths.size() && services && services->graphic; ++i) {
            const char* path = record.paths[i].c_str();
            if (quad.type == KD_RECORD_IMAGE_LIST) {
                if (loadAllFrames_ || static_cast<int>(i) == shown)
                    services->graphic->LoadTextureSized(path, Mount(), &record.textures[i], VL_HIT_DATA_BITS,
                                                        maskThreshold_, false, false);
            } else {
                // Records that are not image lists load every path at once.
                services->graphic->LoadTexture(path, Mount(), &record.textures[i], true);
            }
        }
    }
    records_.push_back(std::move(record));
}

void KdWarpItem::LoadFrameImages()
{
    KdWarpServices* services = Services();
    if (!unit_ || !unit_->IsParentEnabled() || !services || !services->graphic) return;
    for (KdWarpRecord& record : records_) {
        if (record.type != KD_RECORD_IMAGE_LIST || frame_ >= record.frameMap.size()) continue;
        const int index = record.frameMap[frame_];
        // Only the picture for the new frame that is still missing is loaded; pictures of earlier
        // frames stay loaded.
        if (index < 0 || static_cast<std::size_t>(index) >= record.textures.size() || record.textures[index]) continue;
        services->graphic->LoadTextureSized(record.paths[index].c_str(), Mount(), &record.textures[index],
                                            VL_HIT_DATA_BITS, maskThreshold_, false, false);
    }
}

bool KdWarpItem::Picture(const KdWarpRecord& record, int* index) const
{
    *index = -1;
    switch (record.type) {
    case KD_RECORD_IMAGE_LIST:
        // An image list past the end of its frame map shows only its movie sprite, if it has one.
        // A map entry of -1 hides the record for that frame.
        if (frame_ < record.frameMap.size()) {
            *index = record.frameMap[frame_];
            return *index != -1;
        }
        return record.binkSprite != nullptr;
    case KD_RECORD_SIMPLE_AREA:
        // Simple areas are always shown, with index -1 and so no texture.
        return true;
    default:
        // Other records index their textures by frame directly. Example: one texture and frame_ 0
        // give index 0, while frame_ 3 falls back to the movie.
        if (frame_ < record.textures.size()) {
            *index = static_cast<int>(frame_);
            return true;
        }
        return record.binkSprite != nullptr;
    }
}

VLMatrix4 KdWarpItem::UnitWorld() const
{
    VLMatrix4 unitWorld;
    if (unit_) unit_->GetWorldMatrix(&unitWorld);
    return unitWorld;
}

VLMatrix4 KdWarpItem::RecordWorld(const KdWarpRecord& record, const VLMatrix4& unitWorld) const
{
    return KdWarpGeometry::WorldMatrix(record.face, unitWorld, sizeFactor_);
}

int KdWarpItem::Render()
{
    KdWarpServices* services = Services();
    if (!services || !unit_) return 1;
    VLMaterial states;
    states.depthTest = depthTest_;
    states.depthWrite = depthWrite_;
    // Alpha testing is tied to alphaBlend_. Reference 0 and all set-flags are passed as well.
    states.alphaTest = states.alphaBlend = alphaBlend_;
    states.alphaRef = 0;
    states.lighting = 0;
    states.setFlags = 0xFFFFFFFFu;
    if (IVLUnitRef* shaderRef = unit_->GetShader()) {
        IVLUnit* shaderUnit = services->factory ? services->factory->GetUnit(shaderRef->GetTargetIndex()) : nullptr;
        IVLUnitShader* shader = shaderUnit && shaderUnit->IsParentEnabled() ? QueryInterfaceT<IVLUnitShader>(shaderUnit)
                                                                           : nullptr;
        // The shader unit's material is the starting point, these states are merged into it, and
        // the result replaces states. A disabled shader unit is ignored.
        if (shader && shader->GetMaterial()) {
            VLMaterial merged = *shader->GetMaterial();
            MergeMaterial(merged, states);
            states = merged;
        }
    }
    // Without a 3D device the states are computed but nothing is drawn, and the call still reports
    // 0.
    if (!services->device) return 0;
    services->device->SetRenderStates(&states);
    const VLMatrix4 unitWorld = UnitWorld();
    for (KdWarpRecord& record : records_) {
        int index = -1;
        if (!Picture(record, &index)) continue;
        IVLResourceTexture* texture = nullptr;
        // Index -1 with a movie sprite draws the movie's current texture. Simple areas keep a null
        // texture and are drawn in color_ alone.
        if (index >= 0 && static_cast<std::size_t>(index) < record.textures.size()) texture = record.textures[index];
        else if (index == -1 && record.binkSprite) texture = record.binkSprite->GetTexture();
        // A frame whose picture did not load is left out, not drawn white.
        if (record.type == KD_RECORD_IMAGE_LIST && !texture) continue;
        if (services->graphic) {
            services->graphic->SetTexture(0, texture);
            services->graphic->ResetTextures();
        }
        // Colour is written into the vertices on each draw because the Color attribute has no
        // change callback.
        for (KdWarpVertex& vertex : record.vertices) vertex.colour = color_;
        const VLMatrix4 world = RecordWorld(record, unitWorld);
        services->device->SetTransform(VL_TRANSFORM_WORLD, &world.m);
        services->device->DrawIndexedUser(kQuadIndices, 6, record.vertices, 4, sizeof(KdWarpVertex));
    }
    return 0;
}

bool KdWarpItem::PickingRay(const int* point, IVLUnit* camera, VLSegment* ray) const
{
    KdWarpServices* services = Services();
    if (!services) return false;
    IVLUnitCamera* viewer = camera ? QueryInterfaceT<IVLUnitCamera>(camera)
                                   : (services->scene ? services->scene->GetActiveCamera() : nullptr);
    if (!viewer) return false;
    // The ray's end components are preset to 1 before the camera fills the ray in.
    ray->toX = ray->toY = ray->toZ = 1.0f;
    viewer->ScreenToRay(point, ray);
    return true;
}

bool KdWarpItem::RecordHit(const KdWarpRecord& record, const VLMatrix4& world, const VLSegment& ray) const
{
    float u = 0, v = 0;
    if (!KdWarpGeometry::HitQuad(world, record.vertices, ray, &u, &v)) return false;
    // Only image lists are tested against a hit mask; other records are hit anywhere on the quad.
    if (record.type != KD_RECORD_IMAGE_LIST) return true;
    int index = -1;
    if (!Picture(record, &index)) return false;
    // A shown image list with no texture index, such as a movie past its frame map, counts as hit
    // on the whole quad.
    if (index < 0 || static_cast<std::size_t>(index) >= record.textures.size()) return true;
    // The mask bits were built with maskThreshold_ when the picture loaded, so a threshold change
    // only takes effect on later loads.
    return MaskAllows(record.textures[index], u, v);
}

bool KdWarpItem::HitRecord(const KdWarpRecord& record, const int* point, IVLUnit* camera) const
{
    VLSegment ray;
    return PickingRay(point, camera, &ray) && RecordHit(record, RecordWorld(record, UnitWorld()), ray);
}

bool KdWarpItem::HitTest(const int* point, float*, IVLUnit* camera)
{
    VLSegment ray;
    // An item with no records returns false before any camera is looked up.
    if (records_.empty() || !PickingRay(point, camera, &ray)) return false;
    const VLMatrix4 unitWorld = UnitWorld();
    for (const KdWarpRecord& record : records_)
        if (RecordHit(record, RecordWorld(record, unitWorld), ray)) return true;
    return false;
}

int KdWarpItem::DrawOverlay()
{
    KdWarpServices* services = Services();
    if (!services || !services->device || !services->scene) return 0;
    // Quads are outlined whatever their current frame shows, in the scene's editor colour, or
    // white when the scene gives none.
    const u32* colour = services->scene->GetEditorState();
    for (const KdWarpRecord& record : records_) {
        const VLMatrix4 world = RecordWorld(record, UnitWorld());
        services->device->SetTransform(VL_TRANSFORM_WORLD, &world.m);
        for (int k = 0; k < 4; ++k) {
            const KdWarpVertex& a = record.vertices[k];
            // (k + 1) % 4 closes the outline: edge 3 runs from vertex 3 back to vertex 0.
            const KdWarpVertex& b = record.vertices[(k + 1) % 4];
            const VLFloat6 line = {a.x, a.y, a.z, b.x, b.y, b.z};
            services->device->DrawLine3D(&line, colour ? *colour : 0xFFFFFFFFu, 1);
        }
    }
    return 0;
}

void KdWarpItem::OnPakChanged(IVLUnknown* target)
{
    // Attribute-change callbacks receive the unit's external object. The cast ignores any other
    // target, and Reload is virtual, so subclass reloads run.
    if (KdWarpItem* self = dynamic_cast<KdWarpItem*>(target)) self->Reload();
}

void KdWarpItem::OnFrameChanged(IVLUnknown* target)
{
    if (KdWarpItem* self = dynamic_cast<KdWarpItem*>(target)) self->LoadFrameImages();
}

} // namespace vlx
