#include "VLUnitSprite.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "units/VLAttributeRow.h"
#include "VLUnitSpriteScriptMethods.h"
#include "core/HostCore.h"
#include "files/VLSerialize.h"
#include "resources/VLTGASerialize.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitWatch.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLImageUtils.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLTextureLimits.h"
#include "vlx/IVLUnitSpriteExternal.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

VLUnitSprite* AsSprite(IVLUnknown* target) { return dynamic_cast<VLUnitSprite*>(target); }

void ImagesChanged(IVLUnknown* target)
{
    if (VLUnitSprite* unit = AsSprite(target)) unit->LoadImages();
}
void ScaleChanged(IVLUnknown* target)
{
    if (VLUnitSprite* unit = AsSprite(target)) unit->UpdateAbsoluteScale();
}
void ThresholdChanged(IVLUnknown* target)
{
    if (VLUnitSprite* unit = AsSprite(target)) unit->RequestReload();
}
void FrameChanged(IVLUnknown* target)
{
    if (VLUnitSprite* unit = AsSprite(target)) unit->ApplyFrame();
}

// Copies a width x height block of 32-bit pixels between two pitches in bytes.
void CopyRows(const u8* from, std::size_t fromPitch, u8* to, std::size_t toPitch, s32 width, s32 height)
{
    if (width <= 0 || height <= 0) return;
    for (s32 y = 0; y < height; ++y)
        std::memcpy(to + y * toPitch, from + y * fromPitch, static_cast<std::size_t>(width) * 4);
}

// Whether the texture is rows of 32-bit pixels of this image alone: neither a
// rectangle of a shared sprite-pack page nor compressed blocks.
bool HoldsOwnPixels(IVLResourceTexture* texture)
{
    const s32 format = texture->GetDesc()->format;
    return !texture->GetRegion() && (format < VL_TEXTURE_DXT1 || format > VL_TEXTURE_DXT5);
}

} // namespace

VLUnitSprite::VLUnitSprite() = default;

VLUnitSprite::~VLUnitSprite() = default;

VLUnit* VLUnitSprite::Create() { return new VLUnitSprite(); }

int VLUnitSprite::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Sprite";
    infos.description = "2D sprite class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitSprite::Create;
    infos.parentIndex = factory->FindClassByName("Display2D");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    VLAttributeRow rows[] = {
        {"Image@Image file|*.TGA;*.BMP;*.JPG;*.JPEG;*.PNG", ATTRIBUTE_PATHS, VL_ATTRIBUTE_OFFSET(VLUnitSprite, images_), 1,
         &ImagesChanged, kImageUid},
        {"Scale~X~Y", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitSprite, scale_), 2, &ScaleChanged, kScaleUid},
        {"Color", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitSprite, color_), 1, nullptr, kColorUid},
        {"AlphaTest", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitSprite, alphaTest_), 1, nullptr, kAlphaTestUid},
        {"AlphaTestThreshold", ATTRIBUTE_U32, VL_ATTRIBUTE_OFFSET(VLUnitSprite, alphaThreshold_), 1, &ThresholdChanged,
         kAlphaTestThresholdUid},
        {"Frame", ATTRIBUTE_U32, VL_ATTRIBUTE_OFFSET(VLUnitSprite, frame_), 1, &FrameChanged, kFrameUid},
    };
    // The frame is neither saved nor copied, and so not replayed at activation.
    const u8 frameFlags[10] = {0, 1, 0, 0, 0, 0, 0, 0, 1, 0};
    std::copy(frameFlags, frameFlags + 10, rows[5].flags);
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    VLUnitSpriteScriptMethods::Register(classIndex);
    return classIndex;
}

int VLUnitSprite::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnitSprite::IID && !IsClosed()) {
        *out = static_cast<IVLUnitSprite*>(this);
        return 0;
    }
    return VLUnitDisplay2D::QueryInterface(id, out);
}

// ---------------------------------------------------------------- frames

IVLResourceTexture* VLUnitSprite::ShownTexture() const
{
    if (frame_ < frameCount_ && frame_ < frames_.size()) return frames_[frame_];
    return externalTexture_;
}

void VLUnitSprite::ReleaseFrames()
{
    for (IVLResourceTexture* frame : frames_) frame->Release();
    frames_.clear();
    frameCount_ = 0;
}

// The "OnError" of a failed image may close the sprite, or set its Image
// anew: the load that raised it then stops, and the newer load stands alone.
int VLUnitSprite::LoadImages()
{
    const u32 load = ++loadCount_;
    ReleaseFrames();
    ReleaseExternalTexture();
    VLGraphic* graphic = VLGraphic::Instance();
    IVLSerialize* serialize = HostQuery<IVLSerialize>();
    if (!IsActive() || images_.size() <= 2 || !graphic || !serialize) return 0;
    std::vector<std::string> paths;
    serialize->SplitList(images_, &paths);
    const s32 index = GetIndex();
    const VLUnitWatch watch(this);
    for (const std::string& path : paths) {
        std::string absolute = path;
        serialize->GetAbsolutePath(index, path, &absolute);
        IVLResourceTexture* texture = nullptr;
        const int result = graphic->LoadTextureSized(absolute.c_str(), nullptr, &texture, hitDataMode_,
                                                     static_cast<int>(alphaThreshold_), dynamicTexture_,
                                                     renderTargetTexture_);
        if (result != 0 || !texture) {
            RaiseError(0);
            if (!watch.IsOpen() || loadCount_ != load) return 0;
            continue;
        }
        frames_.push_back(texture);
        ++frameCount_;
        const VLTextureDesc* desc = texture->GetDesc();
        const s32 size[2] = {desc->width, desc->height};
        SetDimension(size);
    }
    return 0;
}

// Any threshold but 1 needs the alpha bytes of each frame, kept from a reload.
int VLUnitSprite::RequestReload()
{
    if (alphaThreshold_ == 1 || hitDataMode_ >= VL_HIT_DATA_ALPHA) return 0;
    hitDataMode_ = VL_HIT_DATA_ALPHA;
    return LoadImages();
}

int VLUnitSprite::ApplyFrame()
{
    if (!IsActive() || externalTexture_) return 0;
    if (frame_ >= frameCount_) frame_ = frameCount_ ? frameCount_ - 1 : 0;
    if (frame_ < frameCount_ && frame_ < frames_.size()) {
        const VLTextureDesc* desc = frames_[frame_]->GetDesc();
        const s32 size[2] = {desc->width, desc->height};
        SetDimension(size);
    }
    return 0;
}

int VLUnitSprite::SetFrame(u32 frame)
{
    frame_ = frame;
    return ApplyFrame();
}

int VLUnitSprite::SetImages(const std::string* images)
{
    images_ = *images;
    return LoadImages();
}

int VLUnitSprite::SetScale(const float* scale)
{
    scale_[0] = scale[0];
    scale_[1] = scale[1];
    UpdateAbsoluteScale();
    return 0;
}

int VLUnitSprite::SetDynamicTexture(bool dynamic)
{
    dynamicTexture_ = dynamic;
    return LoadImages();
}

int VLUnitSprite::SetNoAlpha(bool noAlpha)
{
    noAlpha_ = noAlpha;
    return 0;
}

int VLUnitSprite::SetDrawPasses(const VLSpriteDrawPass* passes, u32 count)
{
    drawPasses_.assign(passes, passes + count);
    return 0;
}

// ---------------------------------------------------------------- the sprite's own texture

int VLUnitSprite::SetExternalTexture(const s32* size, bool resizeUnit)
{
    if (externalTexture_) {
        const VLTextureDesc* desc = externalTexture_->GetDesc();
        if (desc->width == size[0] && desc->height == size[1]) return 0;
    }
    ReleaseExternalTexture();
    if (resizeUnit) SetDimension(size);
    if (size[0] <= 0 || size[1] <= 0) return 0;
    VLGraphic* graphic = VLGraphic::Instance();
    if (!graphic) return 1;
    const int result = graphic->CreateTexture(size, !renderTargetTexture_, renderTargetTexture_, &externalTexture_);
    if (result != 0) externalTexture_ = nullptr;
    return result;
}

int VLUnitSprite::ReleaseExternalTexture()
{
    if (externalTexture_) externalTexture_->Release();
    externalTexture_ = nullptr;
    return 0;
}

bool VLUnitSprite::IsTextureRestored() { return externalTexture_ && externalTexture_->TakeRestoredFlag(); }

int VLUnitSprite::LockTexture(const VLRect* rect, void** bits, s32* pitch)
{
    IVLResourceTexture* shown = ShownTexture();
    IVLTexture* texture = shown ? shown->GetTexture() : nullptr;
    if (!texture) return 1;
    return texture->Lock(rect, bits, pitch);
}

// Pictures are written through this lock, so it stays within the texture and
// hands out no texture that other sprites share or that holds compressed
// blocks rather than rows of pixels.
int VLUnitSprite::LockTexture(const VLRect* rect, void** bits, s32* pitch, s32* size)
{
    IVLResourceTexture* shown = ShownTexture();
    IVLTexture* texture = shown && HoldsOwnPixels(shown) ? shown->GetTexture() : nullptr;
    if (!texture || !size) return 1;
    const s32* side = texture->GetSize();
    VLRect area{0, 0, side[0], side[1]};
    if (rect) {
        if (rect->left < 0 || rect->top < 0) return 1;
        area = {rect->left, rect->top, std::min(rect->right, side[0]), std::min(rect->bottom, side[1])};
    }
    if (area.right <= area.left || area.bottom <= area.top) return 1;
    const int locked = texture->Lock(rect ? &area : nullptr, bits, pitch);
    if (locked != 0) return locked;
    size[0] = area.right - area.left;
    size[1] = area.bottom - area.top;
    return 0;
}

int VLUnitSprite::UnlockTexture()
{
    IVLResourceTexture* shown = ShownTexture();
    IVLTexture* texture = shown ? shown->GetTexture() : nullptr;
    if (!texture) return 1;
    return texture->Unlock();
}

// The Dimension area, within the texture's own size.
int VLUnitSprite::FillTexture(u32 colour)
{
    IVLTexture* texture = externalTexture_ ? externalTexture_->GetTexture() : nullptr;
    if (!texture) return 1;
    void* bits = nullptr;
    s32 pitch = 0;
    if (texture->Lock(nullptr, &bits, &pitch) != 0 || !bits) return 1;
    const VLTextureDesc* desc = externalTexture_->GetDesc();
    const s32 width = std::min(dimension_[0], desc->width), height = std::min(dimension_[1], desc->height);
    for (s32 y = 0; y < height; ++y) {
        u32* row = reinterpret_cast<u32*>(static_cast<u8*>(bits) + static_cast<std::size_t>(y) * pitch);
        std::fill(row, row + std::max(width, 0), colour);
    }
    texture->Unlock();
    return 0;
}

// dst is Dimension.width x Dimension.height pixels, the Dimension at the call:
// reloading the frames to keep their pixels sizes the unit by its last image,
// which must not widen the copy. What lies beyond the image is left as it was.
int VLUnitSprite::CopyPixels(u32* dst)
{
    const s32 width = std::max(dimension_[0], 0), height = std::max(dimension_[1], 0);
    const std::size_t dstPitch = static_cast<std::size_t>(width) * 4;
    if (externalTexture_) {
        IVLTexture* texture = externalTexture_->GetTexture();
        void* bits = nullptr;
        s32 pitch = 0;
        if (!texture || texture->Lock(nullptr, &bits, &pitch) != 0 || !bits) return 1;
        const VLTextureDesc* desc = externalTexture_->GetDesc();
        CopyRows(static_cast<const u8*>(bits), static_cast<std::size_t>(pitch), reinterpret_cast<u8*>(dst), dstPitch,
                 std::min(width, desc->width), std::min(height, desc->height));
        texture->Unlock();
        return 0;
    }
    if (frames_.empty()) return 1;
    if (hitDataMode_ < VL_HIT_DATA_PIXELS) {
        hitDataMode_ = VL_HIT_DATA_PIXELS;
        const VLUnitWatch watch(this);
        LoadImages();
        // The reload's "OnError" may have closed the sprite.
        if (!watch.IsOpen()) return 1;
    }
    IVLResourceTexture* frame = ShownTexture();
    const u8* data = nullptr;
    s32 rowLength = 0;
    if (!frame || frame == externalTexture_ || frame->GetHitDataMode() != VL_HIT_DATA_PIXELS) return 1;
    frame->GetHitData(&data, &rowLength);
    if (!data) return 1;
    CopyRows(data, static_cast<std::size_t>(rowLength) * 4, reinterpret_cast<u8*>(dst), dstPitch,
             std::min(width, rowLength), std::min(height, frame->GetDesc()->height));
    return 0;
}

// A frame texture made from an image file cannot be read back from the
// device: a lock of it hands out a blank copy to write into, and unlocking
// that copy would blank the frame too. Frames are read from the pixels they
// keep instead, as CopyPixels does, at the size the unit shows.
int VLUnitSprite::SaveImage(const std::string& path, std::string* failure)
{
    const auto fail = [failure](int result, const char* why) {
        if (failure) *failure = why;
        return result;
    };
    if (!ShownTexture()) return fail(1, "the sprite shows no image");
    const s32 shown[2] = {dimension_[0], dimension_[1]};
    const s32 size[2] = {std::max(shown[0], 0), std::max(shown[1], 0)};
    // No image the sprite can show is larger than the device's largest
    // texture, nor can a TGA file hold more; a larger Dimension is refused
    // before its buffer is made.
    const int deviceSide = QueryMaxTextureSide(HostCore());
    const s32 largest = deviceSide > 0 ? std::min(deviceSide, VLTGASerialize::kMaxSide) : VLTGASerialize::kMaxSide;
    if (size[0] > largest || size[1] > largest) return fail(1, "the sprite is larger than its image can be");
    std::vector<u32> pixels(static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]), 0);
    const VLUnitWatch watch(this);
    const int copied = CopyPixels(pixels.data());
    if (!watch.IsOpen()) return fail(1, "the sprite closed while its image was read again");
    if (dimension_[0] != shown[0] || dimension_[1] != shown[1]) SetDimension(shown);
    if (copied != 0) return fail(copied, "the pixels of the image it shows cannot be read");
    const int written = VLTGASerialize::WriteTGA(path, size, pixels.data());
    return written == 0 ? 0 : fail(written, "the file cannot be written");
}

int VLUnitSprite::TakeSnapshot(const s32* rect, const float* zoom)
{
    IVLGraphicDevice2D* device = Device2D();
    const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr;
    if (!mode) return 1;
    // The capture is of the screen, whatever render target is bound.
    const s32 screenW = mode->width;
    const s32 screenH = mode->height;
    if (screenW <= 0 || screenH <= 0) return 1;
    s32 area[4] = {0, 0, screenW, screenH};
    if (rect) {
        area[0] = std::max(rect[0], 0);
        area[1] = std::max(rect[1], 0);
        area[2] = std::min(rect[2], screenW);
        area[3] = std::min(rect[3], screenH);
    }
    // A rectangle turned inside out holds nothing.
    s32 size[2] = {std::max(SaturatedSum(area[2], -s64(area[0])), 0),
                   std::max(SaturatedSum(area[3], -s64(area[1])), 0)};
    const bool zooms = zoom && (zoom[0] != 1.0f || zoom[1] != 1.0f) && size[0] > 0 && size[1] > 0;
    const s32 zoomed[2] = {zooms ? std::max(RoundToInt(size[0] * static_cast<double>(zoom[0])), 0) : size[0],
                           zooms ? std::max(RoundToInt(size[1] * static_cast<double>(zoom[1])), 0) : size[1]};
    // No texture past the device's largest side can show the zoomed picture:
    // the sprite keeps its image, as when the screen cannot be captured.
    const int largest = QueryMaxTextureSide(HostCore());
    if (zooms && (zoomed[0] > largest || zoomed[1] > largest)) return 1;

    std::vector<u32> screen(static_cast<std::size_t>(screenW) * static_cast<std::size_t>(screenH));
    if (device->CaptureScreen(screen.data(), true) != 0) return 1;
    ReleaseFrames();
    ReleaseExternalTexture();
    std::vector<u32> pixels(static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]));
    if (!pixels.empty())
        CopyRows(reinterpret_cast<const u8*>(screen.data() + static_cast<std::size_t>(area[1]) * screenW + area[0]),
                 static_cast<std::size_t>(screenW) * 4, reinterpret_cast<u8*>(pixels.data()),
                 static_cast<std::size_t>(size[0]) * 4, size[0], size[1]);

    if (zooms) {
        std::vector<u32> resized(static_cast<std::size_t>(zoomed[0]) * static_cast<std::size_t>(zoomed[1]));
        IVLImageUtils* utils = HostQuery<IVLImageUtils>();
        if (utils && !resized.empty()) {
            VLImageBuffer from{pixels.data(), size[0], size[1], size[0]};
            VLImageBuffer to{resized.data(), zoomed[0], zoomed[1], zoomed[0]};
            utils->Resample(&from, &to);
        }
        pixels.swap(resized);
        size[0] = zoomed[0];
        size[1] = zoomed[1];
    }

    if (SetExternalTexture(size, true) == 0 && externalTexture_) {
        IVLTexture* texture = externalTexture_->GetTexture();
        void* bits = nullptr;
        s32 pitch = 0;
        if (texture && texture->Lock(nullptr, &bits, &pitch) == 0 && bits) {
            CopyRows(reinterpret_cast<const u8*>(pixels.data()), static_cast<std::size_t>(size[0]) * 4,
                     static_cast<u8*>(bits), static_cast<std::size_t>(pitch), size[0], size[1]);
            texture->Unlock();
        }
    }
    snapshot_ = true;
    return 0;
}

// ---------------------------------------------------------------- drawing

bool VLUnitSprite::BuildDrawItem(u32 pass)
{
    if (pass == 0) {
        IVLResourceTexture* frame = frame_ < frameCount_ && frame_ < frames_.size() ? frames_[frame_] : nullptr;
        draw_.colour = color_;
        draw_.textureAlpha = !noAlpha_ && (!frame || frame->HasAlpha()) ? 1 : 0;
        draw_.pixelShader = PixelShader();
    }
    ApplyDrawPass(pass);
    return FillPlacement(&draw_);
}

void VLUnitSprite::ApplyDrawPass(u32 pass)
{
    if (pass < drawPasses_.size()) {
        const VLSpriteDrawPass& p = drawPasses_[pass];
        draw_.depthTest = p.depthTest;
        draw_.depthWrite = p.depthWrite;
        draw_.depth = p.depth;
        draw_.alphaRef = static_cast<u32>(p.alphaReference);
    } else {
        draw_.depthTest = draw_.depthWrite = 0;
        draw_.depth = 0;
        draw_.alphaRef = 0;
    }
}

int VLUnitSprite::Draw()
{
    VLUnitDisplay2D::Draw();
    IVLResourceTexture* texture = ShownTexture();
    VLGraphic* graphic = VLGraphic::Instance();
    if (!texture || !graphic || !BuildDrawItem(0)) return 0;
    const int flags = snapshot_ ? VL_DRAW2D_UNSCALED : 0;
    graphic->SetTexture(0, texture);
    graphic->ResetTextures();
    graphic->Draw2D(&draw_, flags);
    for (u32 pass = 1; pass < drawPasses_.size(); ++pass) {
        if (BuildDrawItem(pass)) graphic->Draw2D(&draw_, flags);
    }
    return 0;
}

// ---------------------------------------------------------------- picking and collisions

namespace {

// 1 when the pixel passes, 0 when not, -1 when the frame keeps no hit data to test.
// A packed frame's mask is its page's, rows of the page's length: only the
// frame's own rectangle of it is the frame's.
int TestHitPixel(IVLResourceTexture* frame, s32 x, s32 y, u32 threshold)
{
    const s32 mode = frame->GetHitDataMode();
    if (mode == VL_HIT_DATA_NONE) return -1;
    const u8* data = nullptr;
    s32 rowLength = 0;
    frame->GetHitData(&data, &rowLength);
    // The unit's Dimension and scale may differ from the frame's size.
    const VLTextureDesc* desc = frame->GetDesc();
    if (!data || x < 0 || y < 0 || x >= std::min(rowLength, desc->width) || y >= desc->height) return 0;
    std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(rowLength) + static_cast<std::size_t>(x);
    // A packed frame's one-bit mask begins at the byte holding its first
    // pixel, which need not be that byte's first bit.
    const VLRect* region = frame->GetRegion();
    if (mode == VL_HIT_DATA_BITS && region)
        i += (static_cast<std::size_t>(region->top) * static_cast<std::size_t>(rowLength) +
              static_cast<std::size_t>(region->left)) & 7u;
    switch (mode) {
    case VL_HIT_DATA_BITS: return (data[i >> 3] >> (i & 7)) & 1;
    case VL_HIT_DATA_ALPHA: return data[i] >= threshold ? 1 : 0;
    case VL_HIT_DATA_PIXELS: return data[i * 4 + 3] >= threshold ? 1 : 0;
    default: return -1;
    }
}

} // namespace

bool VLUnitSprite::Pick(const int* point, float* distance, IVLUnit* camera)
{
    const bool hit = VLUnit2D::Pick(point, distance, camera);
    if (!hit || !alphaTest_) return hit;
    s32 r[4];
    PickRect(r);
    const s32 local[2] = {RoundToInt((point[0] - r[0]) / std::fabs(static_cast<double>(scale_[0]))),
                          RoundToInt((point[1] - r[1]) / std::fabs(static_cast<double>(scale_[1])))};
    IVLResourceTexture* frame = frame_ < frameCount_ && frame_ < frames_.size() ? frames_[frame_] : nullptr;
    if (frame) {
        if (!frame->HasAlpha()) return hit;
        const int passes = TestHitPixel(frame, local[0], local[1], alphaThreshold_);
        return passes == -1 ? hit : passes == 1;
    }
    if (externalTexture_ && spriteExternal_) {
        u32 colour = 0;
        spriteExternal_->GetPixel(&colour, local);
        return (colour >> 24) >= alphaThreshold_;
    }
    return hit;
}

bool VLUnitSprite::HitTest(IVLUnit* other, bool test)
{
    IVLResourceTexture* frame = frame_ < frameCount_ && frame_ < frames_.size() ? frames_[frame_] : nullptr;
    if (!frame || !frame->HasAlpha()) return VLUnit2D::HitTest(other, test);
    const VLUnit2D* unit = dynamic_cast<VLUnit2D*>(other);
    s32 r[4];
    if (!unit || !Overlap(unit, r)) return false;
    // Every pixel past the shown frame misses: a Dimension enlarged past the
    // frame adds nothing to walk.
    const u8* data = nullptr;
    s32 rowLength = 0;
    frame->GetHitData(&data, &rowLength);
    const s32 left = std::max(SaturatedSum(r[0], -s64(absPosition_[0])), 0);
    const s32 top = std::max(SaturatedSum(r[1], -s64(absPosition_[1])), 0);
    const s32 right =
        std::min({SaturatedSum(r[2], -s64(absPosition_[0])), dimension_[0], rowLength, frame->GetDesc()->width});
    const s32 bottom = std::min({SaturatedSum(r[3], -s64(absPosition_[1])), dimension_[1], frame->GetDesc()->height});
    for (s32 y = top; y < bottom; ++y)
        for (s32 x = left; x < right; ++x)
            if (TestHitPixel(frame, x, y, alphaThreshold_) == 1) return true;
    return false;
}

// ---------------------------------------------------------------- life

int VLUnitSprite::Init()
{
    const int result = VLUnitDisplay2D::Init();
    SetDrawable(true);
    color_ = 0xFFFFFFFF;
    alphaTest_ = true;
    frame_ = 0;
    frameCount_ = 0;
    hitDataMode_ = VL_HIT_DATA_BITS;
    dynamicTexture_ = false;
    alphaThreshold_ = 1;
    noAlpha_ = false;
    externalTexture_ = nullptr;
    renderTargetTexture_ = false;
    spriteExternal_ = nullptr;
    snapshot_ = false;
    return result;
}

int VLUnitSprite::Close()
{
    ReleaseFrames();
    ReleaseExternalTexture();
    return VLUnitDisplay2D::Close();
}

// The loaded frames stay until the next load.
int VLUnitSprite::Reset()
{
    const int result = VLUnitDisplay2D::Reset();
    ReleaseExternalTexture();
    frame_ = 0;
    frameCount_ = 0;
    return result;
}

int VLUnitSprite::BindExternal()
{
    const int result = VLUnitDisplay2D::BindExternal();
    spriteExternal_ = GetExternal() ? QueryInterfaceT<IVLUnitSpriteExternal>(GetExternal()) : nullptr;
    return result;
}

// Files 0x10003 and 0x10004 stored the colour's transparency, not its opacity.
int VLUnitSprite::Load()
{
    color_ = 0xFFFFFFFF;
    const int result = VLUnitDisplay2D::Load();
    VLSerialize* serialize = VLSerialize::Instance();
    const u32 version = serialize ? serialize->GetFileVersion() : 0;
    if (result == 0 && (version == 0x10003 || version == 0x10004)) color_ ^= 0xFF000000u;
    return result;
}

} // namespace vlx
