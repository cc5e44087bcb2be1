/*
 * Runs the graphic module between its callers and the 2D/3D device. Init stage 0 sets up the
 * shared texture producer and the delete hook, stage 1 offers the script library, and stage 2
 * binds the devices, registers the two project scale properties and records the screen mode that
 * Release stage 1 puts back. Texture loads go through RequestTexture, which lends the shared
 * producer per-request settings. SetTexture and ResetTextures keep a per-stage cache so the device
 * is called only on change, and ForgetTexture stops that cache and the render target from keeping
 * a deleted texture. The 2D draw calls multiply coordinates by the 2D scale before the device sees
 * them whenever scaled_ is set.
 */
#include "VLGraphic.h"
#include "VLUnit2DPlacement.h"
#include "core/HostCore.h"
#include "resources/VLResourceTexture.h"
#include "resources/VLResourceTextureProducer.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitTablePosition.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLProperties.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/VLMath.h"
#include "vlx/VLPropertyDesc.h"

namespace vlx {

namespace {

void RefreshSceneCameras()
{
    // Called after the render target or screen mode changes; without a scene manager nothing
    // happens.
    if (IVLSceneManager* scene = HostQuery<IVLSceneManager>()) scene->RefreshCameras();
}

bool SameMode(const VLScreenMode& a, const VLScreenMode& b)
{
    // Compares size, buffer size, antialiasing, fullscreen and vsync; Release uses it to skip
    // SetScreenMode when the device already has the stored mode.
    return a.width == b.width && a.height == b.height && a.bufferWidth == b.bufferWidth &&
           a.bufferHeight == b.bufferHeight && a.antialiasing == b.antialiasing && a.fullscreen == b.fullscreen &&
           a.vsync == b.vsync;
}

// Asks the cache for a texture with the producer set for this request; the
// settings of a request around it (a notifier may load textures) come back after.
int RequestTexture(const char* path, IVLResourceNotifier* notifier, const VLResourceTextureProducer::Settings& settings,
                   IVLResourceTexture** out)
{
    VLResourceTextureProducer* producer = VLResourceTextureProducer::Instance();
    IVLResourceManager* resources = HostQuery<IVLResourceManager>();
    // Fails with 1 and leaves out untouched when the producer or the resource manager is absent or
    // path is null.
    if (!producer || !resources || !path) return 1;
    // The producer is one shared object, so its settings are swapped in for this single
    // GetResource call and put back afterwards, whatever the result.
    const VLResourceTextureProducer::Settings previous = producer->GetSettings();
    producer->GetSettings() = settings;
    IVLResource* resource = nullptr;
    const int result = resources->GetResource(path, producer, notifier, &resource);
    producer->GetSettings() = previous;
    if (result != 0) return result;
    // Another producer may have cached something else under the same path.
    IVLResourceTexture* texture = dynamic_cast<IVLResourceTexture*>(resource);
    // A cached resource that is not a texture has its reference obtained above released, and the
    // request fails with 1.
    if (!texture) {
        if (resource) resource->Release();
        return 1;
    }
    *out = texture;
    return 0;
}

} // namespace

VLGraphic::VLGraphic() = default;

VLGraphic::~VLGraphic()
{
    // The hook is removed first so textures deleted from here on no longer reach ForgetTexture.
    VLResourceTexture::SetDeleteHook(nullptr);
    delete VLResourceTextureProducer::Instance();
}

int VLGraphic::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLGraphic>(id, out, this)) return 0;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLGraphic::Init(int stage)
{
    switch (stage) {
    case 0:
        // The new producer is not stored here; it is reached later only through Instance().
        if (!VLResourceTextureProducer::Instance()) new VLResourceTextureProducer();
        // Textures being deleted are reported to ForgetTexture from now on.
        VLResourceTexture::SetDeleteHook(&VLGraphic::ForgetTexture);
        break;
    case 1:
        if (IVLLua* lua = HostQuery<IVLLua>()) lua->RegisterLibrary("VLGraphic", this);
        break;
    case 2: {
        device2D_ = HostQuery<IVLGraphicDevice2D>();
        device3D_ = nullptr;
        // Without a 2D device the rest of the stage is skipped and device3D_ stays null, which
        // makes SetTexture refuse every stage.
        if (!device2D_) break;
        device3D_ = HostQuery<IVLGraphicDevice3D>();
        offset2D_[0] = offset2D_[1] = 0;
        scale2D_[0] = scale2D_[1] = 1.0f;
        scaled_ = false;
        projectScale_[0] = projectScale_[1] = 1.0f;
        renderTarget_ = nullptr;
        // Both properties write straight into projectScale_, and this object is their updater, so
        // OnPropertyChanged turns a stored value into the 2D scale.
        if (IVLProperties* properties = HostQuery<IVLProperties>()) {
            const struct {
                const char* key;
                u64 id;
                float* value;
            } rows[] = {{"Scale2DX", kScale2DXPropertyId, &projectScale_[0]},
                        {"Scale2DY", kScale2DYPropertyId, &projectScale_[1]}};
            for (const auto& row : rows) {
                VLPropertyDesc desc;
                desc.value = row.value;
                desc.type = VL_PROP_FLOAT;
                desc.label = row.key;
                desc.key = row.key;
                desc.category = "Viewport";
                desc.id = row.id;
                desc.updater = this;
                properties->RegisterProperty(&desc);
            }
        }
        // The mode at start is kept so Release stage 1 can restore it after scripts changed it.
        if (const VLScreenMode* mode = device2D_->GetScreenMode()) storedMode_ = *mode;
        ClearTextureCache();
        // With the cache and the set flags empty, the first SetTexture of each stage always
        // reaches the device.
        for (bool& set : stageSet_) set = false;
        FullScreenViewport();
        break;
    }
    default:
        break;
    }
    return 0;
}

int VLGraphic::Release(int stage)
{
    switch (stage) {
    case 1:
        if (!device2D_) break;
        if (const VLScreenMode* mode = device2D_->GetScreenMode()) {
            if (!SameMode(*mode, storedMode_)) device2D_->SetScreenMode(&storedMode_);
        }
        FullScreenViewport();
        break;
    case 3:
        delete VLResourceTextureProducer::Instance();
        break;
    default:
        break;
    }
    return 0;
}

// Creates an unnamed ARGB texture of size[0] by size[1] without mipmaps; on failure the new object
// is released and out stays null, on success it is given to the resource manager as unmanaged when
// there is one.
int VLGraphic::CreateTexture(const int* size, bool dynamic, bool renderTarget, IVLResourceTexture** out)
{
    *out = nullptr;
    VLTextureDesc desc;
    desc.width = size[0];
    desc.height = size[1];
    desc.format = VL_TEXTURE_ARGB;
    desc.dynamic = dynamic ? 1 : 0;
    desc.renderTarget = renderTarget ? 1 : 0;
    desc.mipmaps = 0;
    VLResourceTexture* texture = new VLResourceTexture();
    const int result = texture->CreateDeviceTexture(std::string(), desc);
    if (result != 0) {
        texture->Release();
        return result;
    }
    if (IVLResourceManager* resources = HostQuery<IVLResourceManager>()) resources->AddUnmanagedResource(texture);
    *out = texture;
    return 0;
}

int VLGraphic::LoadTexture(const char* path, IVLResourceNotifier* notifier, IVLResourceTexture** out, bool noMipmaps)
{
    VLResourceTextureProducer::Settings settings;
    settings.hitDataMode = VL_HIT_DATA_NONE;
    // noMipmaps true gives mipmaps 0; this kind of load never builds hit data.
    settings.desc.mipmaps = noMipmaps ? 0 : 1;
    return RequestTexture(path, notifier, settings, out);
}

int VLGraphic::LoadTextureSized(const char* path, IVLResourceNotifier* notifier, IVLResourceTexture** out,
                                int hitDataMode, int alphaThreshold, bool dynamic, bool renderTarget)
{
    VLResourceTextureProducer::Settings settings;
    settings.hitDataMode = hitDataMode;
    settings.alphaThreshold = alphaThreshold;
    settings.desc.dynamic = dynamic ? 1 : 0;
    settings.desc.renderTarget = renderTarget ? 1 : 0;
    // Mipmaps are always off here; out is cleared on failure because RequestTexture can leave it
    // untouched.
    settings.desc.mipmaps = 0;
    const int result = RequestTexture(path, notifier, settings, out);
    if (result != 0) *out = nullptr;
    return result;
}

int VLGraphic::SetTexture(int stage, IVLResourceTexture* texture)
{
    // device3D_ is only non-null when device2D_ is, so the device2D_ call below always has a
    // device; stage must be 0 to 7.
    if (!device3D_ || stage < 0 || stage >= kStageCount) return 1;
    // Binding the texture a stage already holds skips the device call.
    if (stages_[stage] != texture) {
        device2D_->SetTexture(stage, texture);
        stages_[stage] = texture;
    }
    // Marks the stage as used since the last ResetTextures, which keeps it bound once more.
    stageSet_[stage] = true;
    return 0;
}

int VLGraphic::ResetTextures()
{
    // A stage survives one reset after each SetTexture: SetTexture(0, t) then ResetTextures keeps
    // t and clears the flag, and a second ResetTextures without a new SetTexture unbinds it.
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (stageSet_[stage]) {
            stageSet_[stage] = false;
        } else if (stages_[stage] && device2D_) {
            device2D_->SetTexture(stage, nullptr);
            stages_[stage] = nullptr;
        }
    }
    return 0;
}

int VLGraphic::SetScale2D(const float* scale)
{
    scale2D_[0] = scale[0];
    scale2D_[1] = scale[1];
    // scaled_ is false only when both factors are exactly 1, letting the draw calls pass input
    // through unchanged; 1 and 1.25 sets it.
    scaled_ = scale2D_[0] != 1.0f || scale2D_[1] != 1.0f;
    // A scale change resizes the 2D units, while an offset change below only repositions them.
    RefreshUnits(true);
    return 0;
}

int VLGraphic::SetOffset2D(const int* offset)
{
    offset2D_[0] = offset[0];
    offset2D_[1] = offset[1];
    RefreshUnits(false);
    return 0;
}

int VLGraphic::SetRenderTarget(IVLResourceTexture* target)
{
    if (target == renderTarget_) return 0;
    renderTarget_ = target;
    if (device2D_) device2D_->SetRenderTarget(target ? target->GetTexture() : nullptr);
    // Cameras are refreshed even when the device is missing, after the stored target has changed.
    RefreshSceneCameras();
    return 0;
}

int VLGraphic::ClearTextureCache()
{
    // Only the cache is emptied and the device keeps its bindings, so the next SetTexture on each
    // stage calls the device even with the same texture.
    for (IVLResourceTexture*& texture : stages_) texture = nullptr;
    return 0;
}

// Either property change reapplies both stored factors through SetScale2D.
void VLGraphic::OnPropertyChanged(const VLPropertyDesc*) { SetScale2D(projectScale_); }

int VLGraphic::Draw2D(const VLDraw2DParams* params, int flags)
{
    if (!device2D_) return 1;
    // The unscaled flag or a scale of 1, 1 sends the caller's record as it is.
    if (!scaled_ || (flags & VL_DRAW2D_UNSCALED)) return device2D_->Draw2D(params);
    // The copy's vectors keep their capacity from frame to frame.
    scratch_ = *params;
    // A destination x of 200 at scale 1.5 becomes 300, and a record scale of 1 becomes 1.5.
    for (VLPoint2D& destination : scratch_.destinations) {
        destination.x = Scaled(destination.x, scale2D_[0]);
        destination.y = Scaled(destination.y, scale2D_[1]);
    }
    scratch_.scale[0] *= scale2D_[0];
    scratch_.scale[1] *= scale2D_[1];
    return device2D_->Draw2D(&scratch_);
}

int VLGraphic::DrawLine2D(const int (*from)[2], const int (*to)[2], u32 colour)
{
    if (!device2D_) return 1;
    if (!scaled_) return device2D_->DrawLine2D(from, to, colour);
    int a[2], b[2];
    ScalePoint(*from, a);
    ScalePoint(*to, b);
    return device2D_->DrawLine2D(&a, &b, colour);
}

int VLGraphic::DrawRect2D(const int (*rect)[4], u32 colour, IVLPixelShader* shader)
{
    if (!device2D_) return 1;
    if (!scaled_) return device2D_->DrawRect2D(rect, colour, shader);
    int scaled[4];
    ScalePoint(*rect, scaled);
    // The four ints are scaled as two x, y pairs: {10, 20, 110, 220} at 2, 0.5 becomes {20, 10,
    // 220, 110}.
    ScalePoint(*rect + 2, scaled + 2);
    return device2D_->DrawRect2D(&scaled, colour, shader);
}

int VLGraphic::DrawTriangle2D(const int (*points)[6], u32 colour)
{
    if (!device2D_) return 1;
    if (!scaled_) return device2D_->DrawTriangle2D(points, colour);
    int scaled[6];
    // Three x, y pairs at offsets 0, 2 and 4.
    for (int i = 0; i < 6; i += 2) ScalePoint(*points + i, scaled + i);
    return device2D_->DrawTriangle2D(&scaled, colour);
}

void VLGraphic::SetDefaultViewport(const VLRect4& viewport)
{
    for (int i = 0; i < 4; ++i) viewport_[i] = viewport[i];
    // A later ApplyScreenMode leaves this rectangle as it is.
    followsScreen_ = false;
}

void VLGraphic::ResetViewport() { FullScreenViewport(); }

int VLGraphic::ApplyScreenMode(const VLScreenMode& mode)
{
    if (!device2D_) return 1;
    device2D_->SetScreenMode(&mode);
    // Only a viewport that follows the screen takes the new mode's size.
    if (followsScreen_) FullScreenViewport();
    RefreshSceneCameras();
    return 0;
}

void VLGraphic::ForgetTexture(IVLResourceTexture* texture)
{
    // Static because the delete hook is a plain function; it works on the singleton and does
    // nothing without one.
    VLGraphic* graphic = Instance();
    if (!graphic) return;
    // The device keeps the resource of each stage too: it must not draw with it.
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (graphic->stages_[stage] != texture) continue;
        graphic->stages_[stage] = nullptr;
        if (graphic->device2D_) graphic->device2D_->SetTexture(stage, nullptr);
    }
    // SetRenderTarget also detaches it from the device and refreshes the cameras.
    if (graphic->renderTarget_ == texture) graphic->SetRenderTarget(nullptr);
}

int VLGraphic::Scaled(int value, float scale) const
{
    // Multiplied in double and then rounded: 101 at 1.5 gives 151.5 before RoundToInt.
    return RoundToInt(static_cast<double>(value) * static_cast<double>(scale));
}

void VLGraphic::ScalePoint(const int* in, int* out) const
{
    out[0] = Scaled(in[0], scale2D_[0]);
    out[1] = Scaled(in[1], scale2D_[1]);
}

void VLGraphic::RefreshUnits(bool sizes)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // Nothing is refreshed while the unit factory is loading.
    if (!factory || factory->IsLoading()) return;
    VLUnitTable& units = factory->Units();
    for (VLUnitTablePosition p(&units); !p.IsEnd(); p.Next()) {
        VLUnit* unit = units.At(p.Current());
        if (!unit || !unit->IsActive()) continue;
        // Only active units that are 2D placements react; the others are skipped.
        VLUnit2DPlacement* placement = dynamic_cast<VLUnit2DPlacement*>(unit);
        if (!placement) continue;
        if (sizes)
            placement->OnDisplaySizeChanged();
        else
            placement->RefreshPosition();
    }
}

void VLGraphic::FullScreenViewport()
{
    // The flag is set even without a mode, leaving the old rectangle in place until a later call
    // finds a mode.
    followsScreen_ = true;
    const VLScreenMode* mode = device2D_ ? device2D_->GetScreenMode() : nullptr;
    if (!mode) return;
    viewport_[0] = 0;
    viewport_[1] = 0;
    viewport_[2] = mode->width;
    viewport_[3] = mode->height;
}

} // namespace vlx
