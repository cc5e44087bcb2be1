/*
 * Runs the frame for the scene: collects units from the factory's roots into the render lists,
 * lets the sorters reorder them, then draws the lists once per listed camera, or once without a
 * camera when none is listed, and presents if every scene began. The camera list is kept by
 * AddCamera, with full-screen cameras at its front, and FindActiveCamera picks from it for
 * projection and picking. Per-frame lists are refilled by units during collection through the Add*
 * calls and are cleared by the next Render. The current camera is linked to this object, so a
 * closing camera clears it.
 */
#include "VLSceneManager.h"
#include <algorithm>
#include <cmath>
#include "VLGraphic.h"
#include "VLSceneCamera.h"
#include "VLSceneCollisionManager.h"
#include "VLSceneMirror.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "core/VLLog.h"
#include "core/VLProfiler.h"
#include "core/VLTimer.h"
#include "resources/VLResources.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitLookahead.h"
#include "vlx/IVLCustomDrawObject.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLRenderOverride.h"
#include "vlx/IVLShadowRenderer.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitSystemizer.h"
#include "vlx/IVLZStencilBuffer.h"

namespace vlx {

namespace {

// Capability bits tested against IVLGraphicDevice3D::GetCapabilities: the shadow pass needs the
// first, mirrors need the second.
constexpr u32 kCapabilityStencilShadows = 0x1;
constexpr u32 kCapabilityMirrors = 0x8;
// How many units ahead of the one at hand a walk asks for memory.
constexpr int kCollectLookahead = 8;
// Counted in list entries. Entry i+8 gets its memory prefetched and entry i+4 gets its references
// prefetched.
constexpr std::size_t kDrawLookahead = 4;

// Removes only the first equal element; a value that is not listed is ignored.
template <typename T>
void RemoveFirst(std::vector<T>& list, T value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}

} // namespace

VLSceneManager::VLSceneManager() = default;

// Release stages 2 and 3 null what they free, so nothing here is released twice.
VLSceneManager::~VLSceneManager()
{
    if (mirrorZStencil_) mirrorZStencil_->Release();
    delete collision_;
}

int VLSceneManager::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLSceneManager>(id, out, this)) return 0;
    // The collision manager is answered only between Init stage 0 and Release stage 3.
    if (*id == IVLSceneCollisionManager::IID && collision_) {
        *out = static_cast<IVLSceneCollisionManager*>(collision_);
        return 0;
    }
    *out = nullptr;
    return 2;
}

// Also called lazily by AddCamera and Render, since either may run before Init stage 3.
void VLSceneManager::LookUpDevices()
{
    device_ = HostQuery<IVLGraphicDevice>();
    device2D_ = HostQuery<IVLGraphicDevice2D>();
    device3D_ = HostQuery<IVLGraphicDevice3D>();
}

int VLSceneManager::Init(int stage)
{
    if (stage == 0) {
        // Created at most once, however often stage 0 runs.
        if (!collision_) collision_ = new VLSceneCollisionManager(this);
        current_ = nullptr;
        editingCameras_ = false;
        editorColour_ = 0x80FF00FFu;
        editorSelectedColour_ = 0xFFFF0000u;
        overlaysEnabled_ = true;
        rendering_ = false;
        renderDisabled_ = false;
    } else if (stage == 1) {
        if (IVLLua* lua = HostQuery<IVLLua>()) lua->RegisterLibrary("VLScene", this);
    } else if (stage == 2) {
        renderOverride_ = nullptr;
    } else if (stage == 3) {
        LookUpDevices();
        shadowColour_ = 0x80000000u;
        cameraMissingReported_ = false;
        transform2DOn_ = false;
        // A failed request leaves the buffer null, so the mirror pass and the releases never touch
        // an invalid pointer.
        if (device3D_ && !mirrorZStencil_ && device3D_->GetZStencilBuffer(&mirrorZStencil_) != 0) mirrorZStencil_ = nullptr;
    }
    return 0;
}

int VLSceneManager::Release(int stage)
{
    // Each stage nulls what it frees, so the buffer is released once whichever of stages 2 and 3
    // comes first.
    if (stage == 2 || stage == 3) {
        if (mirrorZStencil_) mirrorZStencil_->Release();
        mirrorZStencil_ = nullptr;
    }
    if (stage == 3) {
        delete collision_;
        collision_ = nullptr;
    }
    if (stage == 2) {
        // Going through SetCurrentCamera unlinks this object from the current camera unit before
        // the list is dropped.
        SetCurrentCamera(nullptr);
        cameras_.clear();
        before_.clear();
        after_.clear();
        transform2DOn_ = false;
    }
    return 0;
}

int VLSceneManager::Update(float)
{
    // The frame-mesh list holds only the meshes added since the last Update.
    frameMeshes_.clear();
    return 0;
}

int VLSceneManager::AddLateUnit(IVLUnit* unit)
{
    // Indices rather than pointers are kept; LatePass looks each one up again and skips an index
    // that no longer yields a unit.
    if (unit) late_.push_back(static_cast<u32>(unit->GetIndex()));
    return 0;
}

// ---------------------------------------------------------------- lists

int VLSceneManager::AddCustomDrawObject(IVLCustomDrawObject* object, bool afterUnits)
{
    // Null objects are never listed, so the draw loops need no check.
    if (!object) return 0;
    (afterUnits ? after_ : before_).push_back(object);
    return 0;
}

int VLSceneManager::RemoveCustomDrawObject(IVLCustomDrawObject* object)
{
    RemoveFirst(before_, object);
    RemoveFirst(after_, object);
    return 0;
}

int VLSceneManager::AddUnitSystemizer(IVLUnitSystemizer* sorter)
{
    // Duplicates are refused with 1, so a sorter runs at most once per frame.
    if (std::find(sorters_.begin(), sorters_.end(), sorter) != sorters_.end()) return 1;
    sorters_.push_back(sorter);
    return 0;
}

int VLSceneManager::RemoveUnitSystemizer(IVLUnitSystemizer* sorter)
{
    auto it = std::find(sorters_.begin(), sorters_.end(), sorter);
    if (it == sorters_.end()) return 1;
    sorters_.erase(it);
    return 0;
}

int VLSceneManager::AddUnitToLayer(IVLUnit* unit)
{
    if (!unit) return 0;
    const int list = unit->GetRenderList();
    // A unit whose render list is outside 0 to VL_RENDER_LIST_COUNT-1 is silently left out of the
    // frame.
    if (list >= 0 && list < VL_RENDER_LIST_COUNT) lists_[list].push_back(static_cast<u32>(unit->GetIndex()));
    return 0;
}

int VLSceneManager::AddReflectedUnit(IVLUnit* unit)
{
    if (unit) reflected_.push_back(static_cast<u32>(unit->GetIndex()));
    return 0;
}

int VLSceneManager::AddMirror(IVLUnit* unit)
{
    if (unit) mirrors_.push_back(static_cast<u32>(unit->GetIndex()));
    // Answers the count after the add, e.g. 1 for the first mirror of a frame.
    return static_cast<int>(mirrors_.size());
}

int VLSceneManager::AddShadowRenderer(IVLShadowRenderer* renderer)
{
    if (renderer) shadowRenderers_.push_back(renderer);
    return 0;
}

int VLSceneManager::AddFrameUnit(u32 value)
{
    frameUnits_.push_back(value);
    return 0;
}

void VLSceneManager::AddAutoClipSphere(const float* sphere)
{
    // The list is a flat run of x, y, z, radius groups, read four floats at a time by
    // ComputeAutoClip.
    autoClipSpheres_.insert(autoClipSpheres_.end(), sphere, sphere + 4);
}

void VLSceneManager::AddFrameMesh(IVLUnit* mesh) { frameMeshes_.push_back(mesh); }

void VLSceneManager::RemoveFrameMesh(IVLUnit* mesh)
{
    // Removes every occurrence, not just the first.
    frameMeshes_.erase(std::remove(frameMeshes_.begin(), frameMeshes_.end(), mesh), frameMeshes_.end());
}

int VLSceneManager::SetRenderOverride(IVLRenderOverride* renderOverride)
{
    renderOverride_ = renderOverride;
    return 0;
}

// ---------------------------------------------------------------- cameras

bool VLSceneManager::IsFullScreen(const VLRect4* rect) const
{
    const VLScreenMode* mode = device_ ? device_->GetScreenMode() : nullptr;
    if (!rect || !mode) return false;
    // The top edge may be anywhere: only the left edge, right edge and height are tested. For
    // example, {0, 20, 800, 620} counts as full screen in an 800x600 mode, since the height test
    // combines bottom and minus top widened to s64.
    return (*rect)[0] == 0 && (*rect)[2] == mode->width &&
           SaturatedSum((*rect)[3], -s64((*rect)[1])) == mode->height;
}

void VLSceneManager::AddCamera(VLSceneCamera* camera)
{
    if (!camera) return;
    if (!device_) LookUpDevices();
    bool listed = false;
    // Deactivate may lead a camera to call RemoveCamera. The flag makes those calls no-ops, so the
    // vector is not changed under this loop.
    editingCameras_ = true;
    for (auto it = cameras_.begin(); it != cameras_.end();) {
        VLSceneCamera* other = *it;
        // The added camera is matched before the replace test, so re-adding a replaceable
        // full-screen camera never removes it.
        if (other == camera) {
            listed = true;
            ++it;
        } else if (other->IsReplaceable() && IsFullScreen(other->ViewportRect())) {
            other->Deactivate();
            it = cameras_.erase(it);
        } else {
            ++it;
        }
    }
    editingCameras_ = false;
    if (listed) return;
    // Full-screen cameras go to the front, where RenderCamera and GetCurrentViewport look first.
    if (IsFullScreen(camera->ViewportRect()))
        cameras_.insert(cameras_.begin(), camera);
    else
        cameras_.push_back(camera);
}

void VLSceneManager::RemoveCamera(VLSceneCamera* camera)
{
    // Ignored while AddCamera is editing the list.
    if (editingCameras_) return;
    RemoveFirst(cameras_, camera);
}

VLSceneCamera* VLSceneManager::FindActiveCamera()
{
    const VLScreenMode* mode = device_ ? device_->GetScreenMode() : nullptr;
    for (VLSceneCamera* camera : cameras_) {
        const VLRect4* rect = camera->ViewportRect();
        // Unlike IsFullScreen, only the viewport's size is compared with the screen mode, not its
        // left edge.
        if (mode && rect && SaturatedSum((*rect)[2], -s64((*rect)[0])) == mode->width &&
            SaturatedSum((*rect)[3], -s64((*rect)[1])) == mode->height)
            return camera;
    }
    // Without a camera the size of the screen, the front camera is used; null only when none is
    // listed.
    return cameras_.empty() ? nullptr : cameras_.front();
}

IVLUnitCamera* VLSceneManager::GetActiveCamera()
{
    VLSceneCamera* camera = FindActiveCamera();
    return camera ? camera->CameraFace() : nullptr;
}

IVLUnitCamera* VLSceneManager::GetCurrentCamera() { return current_ ? current_->CameraFace() : nullptr; }

int VLSceneManager::Convert3DTo2D(const float* point, int* screen)
{
    // Written before the camera lookup, so a caller without an active camera still gets -10000,
    // -10000 with result 1.
    screen[0] = -10000;
    screen[1] = -10000;
    VLSceneCamera* camera = FindActiveCamera();
    if (!camera) return 1;
    int projected[2] = {-10000, -10000};
    // The projection's result is not checked. A projection that leaves its output untouched yields
    // -10000, -10000 with result 0.
    camera->ProjectToScreen(point, projected);
    screen[0] = projected[0];
    screen[1] = projected[1];
    return 0;
}

// Every active camera unit, listed or not: a camera switched off or replaced
// keeps a viewport that fits the screen for when it is listed again.
int VLSceneManager::RefreshCameras()
{
    if (VLUnitFactory* factory = VLUnitFactory::Instance()) {
        const VLUnitTable& units = factory->Units();
        for (s32 slot = units.Head(); slot != -1; slot = units.NextOf(slot)) {
            VLUnit* unit = units.At(slot);
            auto* camera = unit && unit->IsActive() ? dynamic_cast<VLSceneCamera*>(unit) : nullptr;
            if (camera) camera->RefreshViewport();
        }
    }
    // Recomputed after the viewports change, so the device's viewport and transforms match the
    // refreshed current camera.
    if (current_) current_->UpdateMatrices();
    return 0;
}

void VLSceneManager::SetCurrentCamera(VLSceneCamera* camera)
{
    if (camera == current_) return;
    // Links this object to the current camera unit, so OnTargetClosed clears current_ when that
    // unit closes; the previous camera is unlinked first.
    if (current_) current_->CameraUnit()->RemoveLinker(this);
    current_ = camera;
    if (current_) current_->CameraUnit()->AddLinker(this);
}

int VLSceneManager::OnTargetClosed(IVLUnit*)
{
    // The closing unit is not unlinked here: it is the unit being closed.
    current_ = nullptr;
    return 0;
}

int VLSceneManager::OnTargetChanged(IVLUnit*) { return 0; }

// ---------------------------------------------------------------- 2D transform and queries

int VLSceneManager::SetTransform2D(const VLMatrix4* transform)
{
    // A null transform turns the 2D transform on with the matrix kept from before.
    if (transform) transform2D_ = *transform;
    transform2DOn_ = true;
    return 0;
}

int VLSceneManager::ClearTransform2D()
{
    transform2DOn_ = false;
    return 0;
}

int VLSceneManager::TransformPoint2D(int* point)
{
    // With the transform off the point is left as given.
    if (!transform2DOn_) return 0;
    VLVector3 p{static_cast<float>(point[0]), static_cast<float>(point[1]), 0.0f};
    TransformPoint(transform2D_, p);
    point[0] = RoundToInt(p.x);
    point[1] = RoundToInt(p.y);
    return 0;
}

const u32* VLSceneManager::GetEditorState()
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // Answers the address of one of two colour fields, chosen by whether the factory reports an
    // editor selection.
    return factory && factory->IsEditorSelection() ? &editorSelectedColour_ : &editorColour_;
}

const VLRect4* VLSceneManager::GetCurrentViewport()
{
    // The front camera stands for the viewport even when it does not cover the screen.
    if (!cameras_.empty()) return cameras_.front()->ViewportRect();
    if (VLGraphic* graphic = VLGraphic::Instance()) return graphic->GetDefaultViewport();
    // Without the graphic manager the whole screen mode stands for its viewport.
    IVLGraphicDevice* device = device_ ? device_ : HostQuery<IVLGraphicDevice>();
    const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr;
    // The fallback is stored in a member so the returned pointer outlives the call; the next call
    // may overwrite it.
    viewport_[0] = 0;
    viewport_[1] = 0;
    viewport_[2] = mode ? mode->width : 0;
    viewport_[3] = mode ? mode->height : 0;
    return &viewport_;
}

// The topmost drawn unit under the point: the drawn list is walked from its
// last entry, as the last drawn unit covers the others. A unit whose hit test
// leaves the distance at its start value is not under the point.
int VLSceneManager::PickUnit(const int* point, IVLUnit** out, IVLUnit* camera)
{
    *out = nullptr;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!factory || !point) return 4;
    constexpr float kFar = 3.0e38f;
    for (auto it = drawn_.rbegin(); it != drawn_.rend(); ++it) {
        VLUnit* unit = factory->GetUnitObject(static_cast<s32>(*it));
        // Inactive, unpickable and invisible units are never picked.
        if (!unit || !unit->IsActive() || (unit->GetFlags() & UNIT_UNPICKABLE) || !unit->IsVisible()) continue;
        float distance = kFar;
        if (HitTestUnit(unit, point, false, &distance, camera) && distance < kFar) {
            *out = unit;
            return 0;
        }
    }
    return 4;
}

bool VLSceneManager::HitTestUnit(IVLUnit* unit, const int* point, bool raw, float* distance, IVLUnit* camera)
{
    if (!unit || !point) return false;
    int p[2] = {point[0], point[1]};
    // raw skips the 2D transform; otherwise the point is mapped as TransformPoint2D does.
    if (!raw) TransformPoint2D(p);
    if (!camera) {
        // Without a given camera, the active camera's unit is used, or null when no camera is
        // listed.
        VLSceneCamera* active = FindActiveCamera();
        camera = active ? active->CameraUnit() : nullptr;
    }
    return unit->Pick(p, distance, camera);
}

// ---------------------------------------------------------------- render pass

VLSceneManager::Timing VLSceneManager::StartTiming()
{
    Timing timing;
    VLCore* core = VLCore::Instance();
    VLTimer* timer = VLTimer::Instance();
    // A timing starts only while the core profiles and the timer and profiler exist.
    if (!core || !core->IsProfiling() || !timer || !VLProfiler::Instance()) return timing;
    timing.started = true;
    timing.start = timer->GetTime();
    return timing;
}

void VLSceneManager::EndTiming(const Timing& timing, u32 id)
{
    if (!timing.started) return;
    VLCore* core = VLCore::Instance();
    VLTimer* timer = VLTimer::Instance();
    VLProfiler* profiler = VLProfiler::Instance();
    // Checked again at the end, since profiling may stop while the timed work runs.
    if (!core || !core->IsProfiling() || !timer || !profiler) return;
    profiler->AddSample(VLProfiler::kRender, static_cast<s32>(id), timer->GetTime() - timing.start);
}

// The per-frame lists keep their storage from frame to frame, so that a
// steady frame allocates nothing.
void VLSceneManager::ClearFrameLists()
{
    // frameMeshes_ is cleared by Update instead, and the custom draw objects, sorters and cameras
    // persist.
    autoClipSpheres_.clear();
    shadowRenderers_.clear();
    frameUnits_.clear();
    for (std::vector<u32>& list : lists_) list.clear();
    layers_.clear();
    reflected_.clear();
    mirrors_.clear();
    mirrorUnits_.clear();
    reflectedUnits_.clear();
    late_.clear();
}

// Each unit once a frame, however the Children lists loop or share units; the
// walk carries the layer index a parent passes on to its children.
void VLSceneManager::CollectRoot(const VLUnitTable& units, VLUnit* root, bool noCamera)
{
    using Step = VLUnitWalk<int>::Step;
    // A root starts with layer index -1, so no layer is passed down to it. A unit whose children
    // are not collected is taken without descending.
    collectWalk_.Walk(units, root, -1, [this, noCamera](VLUnit* unit, int layerIndex, int* childLayerIndex) {
        *childLayerIndex = CollectUnit(unit, layerIndex, noCamera);
        return *childLayerIndex == kNotWalked ? Step::Take : Step::Descend;
    });
}

int VLSceneManager::CollectUnit(VLUnit* unit, int layerIndex, bool noCamera)
{
    // Layer units are only deferred: Render submits them after every other unit, and their
    // children are not walked here.
    if (unit->LayerFace()) {
        layers_.push_back(unit);
        return kNotWalked;
    }
    bool keepGoing = true;
    // Without a camera, 3D units are not submitted, but their children are still walked unless the
    // unit stops it.
    if (!(noCamera && (unit->GetFlags() & UNIT_3D))) unit->SubmitForRender(&keepGoing, layerIndex);
    // Only the first index along the path replaces -1. For a root whose LayerIndex is 3, every
    // descendant is collected with 3, whatever its own.
    if (layerIndex == -1) layerIndex = unit->LayerIndex();
    return keepGoing ? layerIndex : kNotWalked;
}

int VLSceneManager::Render()
{
    // A disabled render neither draws nor presents.
    if (renderDisabled_) return 0;
    if (!device_) LookUpDevices();
    if (!device_) return 1;
    const Timing collect = StartTiming();
    const bool noCamera = cameras_.empty();
    // "No active camera" is logged once per run of camera-less frames; a frame with cameras
    // re-arms the message.
    if (noCamera && !cameraMissingReported_) {
        cameraMissingReported_ = true;
        if (IVLLog* log = HostQuery<IVLLog>()) log->Write("No active camera", 2, 0);
    } else if (!noCamera) {
        cameraMissingReported_ = false;
    }
    ClearFrameLists();
    ++collections_;
    // Units can reach the scene through VLUnit only while they are being collected.
    VLUnit::SetRenderScene(HostQuery<IVLSceneManager>());
    if (VLUnitFactory* factory = VLUnitFactory::Instance()) {
        // The walk is sized for the whole unit table, so it can tell which units it has already
        // seen this frame.
        collectWalk_.Begin(static_cast<std::size_t>(factory->Units().Size()));
        const VLUnitTable& roots = factory->Roots();
        // A root's memory, then its Layer reference, is asked for some roots
        // ahead: most of a root's collection is waiting for them.
        VLUnitLookahead unitAhead(roots, roots.Head(), 2 * kCollectLookahead);
        VLUnitLookahead refAhead(roots, roots.Head(), kCollectLookahead);
        for (s32 slot = roots.Head(); slot != -1; slot = roots.NextOf(slot)) {
            if (const VLUnit* next = unitAhead.Step()) next->PrefetchForCollect();
            if (const VLUnit* next = refAhead.Step()) next->PrefetchCollectRefs();
            if (VLUnit* unit = roots.At(slot)) CollectRoot(factory->Units(), unit, noCamera);
        }
    }
    for (VLUnit* layer : layers_) {
        bool keepGoing = true;
        layer->SubmitForRender(&keepGoing, -1);
    }
    // No unit is kept from one frame to the next: scripts run between them.
    layers_.clear();
    VLUnit::SetRenderScene(nullptr);
    // The pass markers are appended after collection, so the sorters can move them. Unsorted, list
    // 2 ends with the late pass, then mirrors, then shadows.
    lists_[2].push_back(VL_PASS_LATE);
    lists_[2].push_back(VL_PASS_MIRRORS);
    lists_[2].push_back(VL_PASS_SHADOWS);
    EndTiming(collect, VLProfiler::kRenderCollect);

    const Timing sorting = StartTiming();
    for (IVLUnitSystemizer* sorter : sorters_) sorter->Systemize(lists_);
    EndTiming(sorting, VLProfiler::kRenderSorters);
    // Mirror units are resolved once per frame, before any camera draws.
    if (!noCamera) ResolveMirrors();

    bool present = true;
    if (noCamera) {
        // Without cameras, one pass is drawn with no camera and the default viewport, and the
        // marker passes are skipped.
        RenderCamera(nullptr, true, &present);
    } else {
        for (std::size_t i = 0; i < cameras_.size(); ++i) RenderCamera(cameras_[i], false, &present);
    }
    // These hold pointers resolved this frame and are dropped before scripts run again.
    mirrorUnits_.clear();
    reflectedUnits_.clear();
    shadowRenderers_.clear();
    // Present happens only if every camera's BeginScene succeeded, and resources age only after a
    // successful present.
    if (present) {
        const Timing presenting = StartTiming();
        const int failed = device_->Present();
        EndTiming(presenting, VLProfiler::kRenderPresent);
        if (failed == 0) {
            if (VLResources* resources = VLResources::Instance()) resources->AgeResources();
        }
    }
    return 0;
}

void VLSceneManager::RenderCamera(VLSceneCamera* camera, bool noCamera, bool* present)
{
    if (camera) {
        // The front camera clears the whole screen when several cameras share it or it does not
        // cover the screen. Its projection is invalidated because the device viewport was just
        // changed.
        if (camera == cameras_.front() && (cameras_.size() > 1 || !camera->CoversScreen())) {
            const VLScreenMode* mode = device_->GetScreenMode();
            const VLRect4 screen = {0, 0, mode ? mode->width : 0, mode ? mode->height : 0};
            device_->SetViewport(&screen);
            device_->Clear();
            camera->InvalidateProjection();
        }
        // Must come before UpdateMatrices, which builds the projection from the frame's clip
        // planes.
        if (camera->IsAutoClip()) ComputeAutoClip(camera);
        if (camera != current_) {
            // Switching cameras invalidates the new one's cached state before it becomes current.
            camera->InvalidateAll();
            SetCurrentCamera(camera);
        }
        camera->UpdateMatrices();
    } else {
        VLGraphic* graphic = VLGraphic::Instance();
        if (graphic) device_->SetViewport(graphic->GetDefaultViewport());
    }
    // BeginScene gets 1 when this frame has no shadow renderers. On failure nothing is drawn and
    // the frame is not presented.
    if (device_->BeginScene(shadowRenderers_.empty() ? 1 : 0) != 0) {
        *present = false;
        return;
    }
    rendering_ = true;
    for (IVLCustomDrawObject* object : before_) object->Draw();
    // drawn_ and the draw sequence restart per camera, so PickUnit sees the last camera's drawing
    // order.
    drawn_.clear();
    s32 sequence = 0;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // Answers null past the end of a list, so prefetching simply stops near the end.
    const auto unitAt = [&](int list, std::size_t at) -> const VLUnit* {
        return factory && at < lists_[list].size() ? factory->GetUnitObject(static_cast<s32>(lists_[list][at]))
                                                   : nullptr;
    };
    for (int list = 0; list < VL_RENDER_LIST_COUNT; ++list) {
        // A draw may add to the lists: they are read by index, never held.
        // A unit's memory is asked for two lookaheads ahead, what it refers
        // to one lookahead ahead, once the unit itself has arrived.
        for (std::size_t i = 0; i < lists_[list].size(); ++i) {
            if (const VLUnit* next = unitAt(list, i + 2 * kDrawLookahead)) next->PrefetchForDraw();
            if (const VLUnit* next = unitAt(list, i + kDrawLookahead)) next->PrefetchDrawRefs();
            DrawListEntry(lists_[list][i], camera, noCamera, &sequence);
        }
        // The editor helper is drawn after list 2, which holds the marker passes.
        if (list == 2) DrawEditorHelper(camera);
    }
    // The last unit may have drawn into a render target: what is drawn after
    // the units, and everything that reads the screen's size until the next
    // frame (2D placement, cameras, snapshots), is meant for the screen.
    if (VLGraphic* graphic = VLGraphic::Instance()) graphic->SetRenderTarget(nullptr);
    for (IVLCustomDrawObject* object : after_) object->Draw();
    rendering_ = false;
    device_->EndScene();
}

void VLSceneManager::DrawListEntry(u32 entry, VLSceneCamera* camera, bool noCamera, s32* sequence)
{
    const Timing timing = StartTiming();
    // Marker entries are passes that run only with a camera. Any other entry is a unit index.
    if (entry == VL_PASS_SHADOWS) {
        if (!noCamera) ShadowPass();
    } else if (entry == VL_PASS_MIRRORS) {
        if (!noCamera) MirrorPass();
    } else if (entry == VL_PASS_LATE) {
        if (!noCamera) LatePass();
    } else {
        VLUnitFactory* factory = VLUnitFactory::Instance();
        VLUnit* unit = factory ? factory->GetUnitObject(static_cast<s32>(entry)) : nullptr;
        if (unit && IsVisibleToCamera(camera, unit)) {
            // Draw indices count across all lists of this camera.
            unit->SetDrawIndex((*sequence)++);
            if (renderOverride_)
                renderOverride_->DrawUnit(unit, false);
            else
                unit->Draw();
            unit->AfterDraw();
            drawn_.push_back(entry);
        }
    }
    // The profiler sample is keyed by the entry itself, either a unit index or a marker.
    EndTiming(timing, entry);
}

bool VLSceneManager::IsVisibleToCamera(VLSceneCamera* camera, VLUnit* unit)
{
    const VLUnitRefArray& list = unit->Cameras();
    // A unit with a camera list is never drawn in the camera-less pass.
    if (!camera) return list.Count() == 0;
    // A unit without a camera list is drawn by every camera except a viewport-exclusive one; a
    // unit with a list is drawn only by the cameras it names.
    if (list.Count() == 0) return !camera->IsViewportExclusive();
    const int cameraIndex = camera->CameraUnit()->GetIndex();
    for (int i = 0; i < list.Count(); ++i) {
        if (list.refs[i]->GetTargetIndex() == cameraIndex) return true;
    }
    return false;
}

void VLSceneManager::ShadowPass()
{
    // Runs only with stencil-shadow support and at least one renderer; the screen is then filled
    // with shadowColour_.
    if (!device3D_ || !(device3D_->GetCapabilities() & kCapabilityStencilShadows) || shadowRenderers_.empty()) return;
    for (IVLShadowRenderer* renderer : shadowRenderers_) renderer->RenderShadow();
    device3D_->FillScreen(shadowColour_);
}

bool VLSceneManager::MirrorsDrawn() const
{
    return !mirrors_.empty() && device3D_ && (device3D_->GetCapabilities() & kCapabilityMirrors);
}

void VLSceneManager::ResolveMirrors()
{
    if (!MirrorsDrawn()) return;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    for (u32 index : mirrors_) {
        // Mirror indices whose unit is not a VLSceneMirror are skipped.
        if (auto* mirror = dynamic_cast<VLSceneMirror*>(factory->GetUnitObject(static_cast<s32>(index))))
            mirrorUnits_.push_back(mirror);
    }
    for (u32 index : reflected_) {
        if (VLUnit* unit = factory->GetUnitObject(static_cast<s32>(index))) reflectedUnits_.push_back(unit);
    }
}

void VLSceneManager::MirrorPass()
{
    if (!MirrorsDrawn()) return;
    // Order matters: the mirror stencil buffer is bound and cleared, the mirrors draw with false,
    // then each reflected unit draws once per mirror with that mirror's plane and number, then the
    // default buffer is restored before the mirrors draw again with true.
    device3D_->SetZStencilBuffer(mirrorZStencil_);
    device3D_->ClearZStencil(mirrorZStencil_, true, true);
    for (VLSceneMirror* mirror : mirrorUnits_) mirror->DrawMirrorPass(false);
    for (VLSceneMirror* mirror : mirrorUnits_) {
        for (VLUnit* unit : reflectedUnits_) unit->DrawMirrored(mirror->MirrorPlane(), mirror->MirrorNumber());
    }
    device3D_->SetZStencilBuffer(nullptr);
    for (VLSceneMirror* mirror : mirrorUnits_) mirror->DrawMirrorPass(true);
}

void VLSceneManager::LatePass()
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    for (u32 index : late_) {
        // Late units draw in the order they were added this frame.
        if (VLUnit* unit = factory->GetUnitObject(static_cast<s32>(index))) unit->DrawLate();
    }
}

void VLSceneManager::DrawEditorHelper(VLSceneCamera* camera)
{
    IVLCore* core = HostCore();
    // Only in editor mode, with overlays on and the core not active.
    if (!core || !core->IsEditorMode() || !overlaysEnabled_ || core->IsActive()) return;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnit* selected = factory ? factory->GetUnitObject(factory->GetSelectedUnitIndex()) : nullptr;
    if (!selected || !IsVisibleToCamera(camera, selected)) return;
    if (renderOverride_)
        renderOverride_->DrawUnit(selected, true);
    else
        selected->DrawOverlay();
}

void VLSceneManager::ComputeAutoClip(VLSceneCamera* camera)
{
    float nearClip = camera->NearClip();
    float farClip = camera->FarClip();
    // A sphere of a unit placed at no number or at an infinity bounds
    // nothing; nor does a corner whose depth overflows.
    VLBox box{};
    bool anySphere = false;
    // A trailing group of fewer than four floats is ignored.
    for (std::size_t i = 0; i + 3 < autoClipSpheres_.size(); i += 4) {
        const float* s = &autoClipSpheres_[i];
        if (!std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(s[2]) || !std::isfinite(s[3])) continue;
        // The box starts at the first usable sphere's centre, so all-zero initial bounds never
        // enlarge it.
        if (!anySphere) box = {s[0], s[1], s[2], s[0], s[1], s[2]};
        anySphere = true;
        ExpandBox(box, {s[0] - s[3], s[1] - s[3], s[2] - s[3]});
        ExpandBox(box, {s[0] + s[3], s[1] + s[3], s[2] + s[3]});
    }
    if (anySphere) {
        const VLMatrix4* view = camera->ViewMatrix();
        bool anyDepth = false;
        float smallest = 0.0f;
        float largest = 0.0f;
        for (int corner = 0; corner < 8; ++corner) {
            VLVector3 p{corner & 1 ? box.maxX : box.minX, corner & 2 ? box.maxY : box.minY,
                        corner & 4 ? box.maxZ : box.minZ};
            TransformPoint(*view, p);
            if (!std::isfinite(p.z)) continue;
            smallest = anyDepth ? std::min(smallest, p.z) : p.z;
            largest = anyDepth ? std::max(largest, p.z) : p.z;
            anyDepth = true;
        }
        // Without a usable depth the camera's own planes are used. Otherwise the depth range is
        // widened by a tenth on each side and kept inside the camera's planes: depths 10 to 100
        // with camera planes 1 to 1000 give near max(9.09, 1) = 9.09 and far min(110, 1000) = 110.
        if (anyDepth) {
            nearClip = std::max(smallest * 0.9090909f, camera->NearClip());
            farClip = std::min(largest * 1.1f, camera->FarClip());
        }
    }
    camera->SetFrameClip(nearClip, farClip);
}

} // namespace vlx
