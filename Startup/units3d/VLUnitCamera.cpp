/*
 * Keeps a camera's view matrix, built from position, target and up, and its projection,
 * perspective or orthogonal with a fixed or automatic clip range. It also keeps the frustum planes
 * and a bounding box taken from both. Every change rebuilds the matrix it affects, then the
 * frustum. The matrices and the viewport are only marked dirty and reach the device in
 * UpdateMatrices. The Active attribute adds the camera to the scene manager or removes it.
 * ScreenToRay maps a screen point to a segment through the frustum's far rectangle.
 * ProjectToScreen maps a world point back through projection times view.
 */
#include "VLUnitCamera.h"
#include <cmath>
#include "core/HostCore.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// The callbacks below do nothing on units that are not cameras.
VLUnitCamera* AsCamera(IVLUnknown* target) { return dynamic_cast<VLUnitCamera*>(target); }

void ActiveChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnActiveChanged();
}
void TargetChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnTargetChanged();
}
void FovChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnFovChanged();
}
void NearClipChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnNearClipChanged();
}
void FarClipChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnFarClipChanged();
}
void OrthogonalChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnOrthogonalChanged();
}
void ViewportChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnViewportChanged();
}
void AutoClipChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnAutoClipChanged();
}
void UpChanged(IVLUnknown* t)
{
    if (VLUnitCamera* c = AsCamera(t)) c->OnUpChanged();
}

// A plane from the four entries of a column of the view-projection matrix:
// turned to face out of the volume and normalised.
VLPlane OutwardPlane(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    const float k = length > 0 ? -1.0f / length : -1.0f;
    return {d * k, a * k, b * k, c * k};
}

} // namespace

VLUnit* VLUnitCamera::Create() { return new VLUnitCamera(); }

int VLUnitCamera::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Camera";
    infos.description = "Camera class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitCamera::Create;
    // The parent is "Unit3D", so Position, Rotation and Scale come from there.
    infos.parentIndex = factory->FindClassByName("Unit3D");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    // The loop below marks rows 1 to 6, Target through Viewport, by their position in this array,
    // so a row inserted before them changes which rows are marked.
    VLAttributeRow rows[] = {
        {"Active", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitCamera, cameraActive_), 1, &ActiveChanged, kActiveUid},
        {"Target~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitCamera, target_), 3, &TargetChanged, kTargetUid},
        {"FOV", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitCamera, fov_), 1, &FovChanged, kFovUid},
        {"Near clip", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitCamera, nearClip_), 1, &NearClipChanged, kNearClipUid},
        {"Far clip", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitCamera, farClip_), 1, &FarClipChanged, kFarClipUid},
        {"Orthogonal", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitCamera, orthogonal_), 1, &OrthogonalChanged,
         kOrthogonalUid},
        {"Viewport~Left~Top~Right~Bottom", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLUnitCamera, viewportAttribute_), 4,
         &ViewportChanged, kViewportUid},
        {"ViewportExclusive", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitCamera, viewportExclusive_), 1, nullptr,
         kViewportExclusiveUid},
        {"AutoClip", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitCamera, autoClip_), 1, &AutoClipChanged, kAutoClipUid},
        {"Up~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitCamera, up_), 3, &UpChanged, kUpUid},
    };
    // The view and projection values are applied again at activation after the others.
    for (int row = 1; row <= 6; ++row) rows[row].flags[3] = 1;
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitCamera::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnitCamera::IID && !IsClosed()) {
        *out = static_cast<IVLUnitCamera*>(this);
        return 0;
    }
    return VLUnit3D::QueryInterface(id, out);
}

// ---------------------------------------------------------------- setters

int VLUnitCamera::SetTarget(const VLVector3* target)
{
    // Unlike the other setters, the result of the rebuild is not passed on: always 0.
    target_ = *target;
    OnTargetChanged();
    return 0;
}

int VLUnitCamera::SetFov(float fov)
{
    fov_ = fov;
    return OnFovChanged();
}

int VLUnitCamera::SetNearClip(float nearClip)
{
    nearClip_ = nearClip;
    return OnNearClipChanged();
}

int VLUnitCamera::SetFarClip(float farClip)
{
    farClip_ = farClip;
    return OnFarClipChanged();
}

int VLUnitCamera::SetOrthogonal(bool orthogonal)
{
    orthogonal_ = orthogonal;
    return OnOrthogonalChanged();
}

int VLUnitCamera::SetOrthoScale(float scale)
{
    // Used only by the orthogonal projection; it has no attribute row.
    orthoScale_ = scale;
    UpdateProjection();
    UpdateFrustum();
    return 0;
}

int VLUnitCamera::SetReplaceable(bool replaceable)
{
    // Only stored here.
    replaceable_ = replaceable;
    return 0;
}

void VLUnitCamera::SetActive(bool active)
{
    // Returns when nothing changes, so the scene manager is not asked to add or remove the same
    // camera twice.
    if (cameraActive_ == active) return;
    cameraActive_ = active;
    OnActiveChanged();
}

void VLUnitCamera::SetAutoClipRange(float nearClip, float farClip)
{
    // Only used while AutoClip is on, but both matrices are rebuilt anyway.
    autoNear_ = nearClip;
    autoFar_ = farClip;
    UpdateProjection();
    UpdateFrustum();
}

// ---------------------------------------------------------------- hooks

int VLUnitCamera::ApplyPosition()
{
    // The base push comes first, then the view is rebuilt from the new position_.
    VLUnit3D::ApplyPosition();
    UpdateView();
    return UpdateFrustum();
}

int VLUnitCamera::ApplyRotation()
{
    // rotation_ does not enter the view matrix, which comes from position, target and up; view and
    // frustum are still rebuilt.
    VLUnit3D::ApplyRotation();
    UpdateView();
    return UpdateFrustum();
}

int VLUnitCamera::OnTargetChanged()
{
    UpdateView();
    return UpdateFrustum();
}

// Picks read the view volume: it turns with the view.
int VLUnitCamera::OnUpChanged()
{
    UpdateView();
    return UpdateFrustum();
}

int VLUnitCamera::OnFovChanged()
{
    UpdateProjection();
    return UpdateFrustum();
}

// The orthogonal switch and the orthogonal scale only affect the projection, like the field of
// view.
int VLUnitCamera::OnOrthogonalChanged() { return OnFovChanged(); }

int VLUnitCamera::OnOrthoScaleChanged() { return OnFovChanged(); }

int VLUnitCamera::OnNearClipChanged()
{
    // Setting the fixed near clip also resets the automatic one to it; the far clip below does the
    // same.
    autoNear_ = nearClip_;
    UpdateProjection();
    return UpdateFrustum();
}

int VLUnitCamera::OnFarClipChanged()
{
    autoFar_ = farClip_;
    UpdateProjection();
    return UpdateFrustum();
}

int VLUnitCamera::OnActiveChanged()
{
    VLSceneManager* scene = VLSceneManager::Instance();
    if (!scene) return 0;
    if (cameraActive_)
        scene->AddCamera(this);
    else
        scene->RemoveCamera(this);
    return 0;
}

int VLUnitCamera::OnViewportChanged()
{
    const VLRect4& r = viewportAttribute_;
    // The attribute counts only when right > left and bottom > top. For example, the all-zero
    // value from Init falls back to the default viewport, which the camera does not own.
    return SetViewport(r[2] > r[0] && r[3] > r[1] ? &viewportAttribute_ : nullptr);
}

int VLUnitCamera::OnAutoClipChanged() { return autoClip_ ? UpdateProjection() : 0; }

// ---------------------------------------------------------------- matrices

bool VLUnitCamera::BackBufferSize(float* size)
{
    // A back buffer size of 0 falls back to the screen mode's width or height. The result is false
    // without a device or mode, or when either size is still 0.
    const VLScreenMode* mode = device_ ? device_->GetScreenMode() : nullptr;
    if (!mode) return false;
    size[0] = static_cast<float>(mode->bufferWidth ? mode->bufferWidth : mode->width);
    size[1] = static_cast<float>(mode->bufferHeight ? mode->bufferHeight : mode->height);
    return size[0] > 0 && size[1] > 0;
}

// A degenerate view (the target on the position, the up vector along the
// line of sight) keeps the last good matrix.
int VLUnitCamera::UpdateView()
{
    const VLVector3 sight = VectorSubtract(target_, position_);
    // The cross product is zero when the target sits on the position or up lies along the sight
    // line. Example: position (0, 5, 0), target (0, 0, 0) and up (0, 1, 0) keep the last view.
    if (VectorLength(VectorCross(up_, sight)) > 0) view_ = LookAtMatrix(position_, target_, up_);
    // Marked dirty even when the matrix was kept; UpdateMatrices sends it again.
    viewDirty_ = true;
    return 0;
}

// An empty screen or an empty clip range keeps the last good matrix.
int VLUnitCamera::UpdateProjection()
{
    // With AutoClip on, the automatic range is used; otherwise the Near clip and Far clip
    // attributes are used.
    const float n = autoClip_ ? autoNear_ : nearClip_;
    const float f = autoClip_ ? autoFar_ : farClip_;
    if (n != f) {
        float buffer[2];
        const VLRect4* rect = device_ ? device_->GetScreenRect() : nullptr;
        if (orthogonal_) {
            // The volume is orthoScale_ times the back buffer in size. For example, a scale of 1
            // and an 800 by 600 buffer give a volume 800 wide and 600 high.
            if (BackBufferSize(buffer)) projection_ = OrthoMatrix(orthoScale_ * buffer[0], orthoScale_ * buffer[1], n, f);
        } else if (rect && (*rect)[3] != (*rect)[1] && (*rect)[2] != (*rect)[0]) {
            // The perspective aspect comes from the device's screen rectangle. For example, {0, 0,
            // 800, 600} gives 800 / 600, about 1.33.
            const float aspect =
                static_cast<float>((*rect)[2] - (*rect)[0]) / static_cast<float>((*rect)[3] - (*rect)[1]);
            projection_ = PerspectiveMatrix(fov_, aspect, n, f);
        }
    }
    projectionDirty_ = true;
    return 0;
}

int VLUnitCamera::UpdateFrustum()
{
    VLMatrix4 m;
    // m is the product of projection and view, so the planes below are in world space.
    MultiplyMatrix(projection_, m, view_);
    // Gathers column c, rows 0 to 3, of the row-major array.
    auto column = [&m](int c, float* out) {
        for (int r = 0; r < 4; ++r) out[r] = m.m[r * 4 + c];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    // Each plane is column a plus or minus column b. Far is the fourth column minus the third.
    // Near uses the third column alone, which tests clip z against 0. Left, right, bottom and top
    // use the fourth column plus or minus the first or second.
    auto plane = [](const float* a, const float* b, float sign) {
        return OutwardPlane(a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]);
    };
    const float zero[4] = {0, 0, 0, 0};
    frustum_.planes[VLFrustum::FAR_PLANE] = plane(c3, c2, -1);
    frustum_.planes[VLFrustum::NEAR_PLANE] = plane(c2, zero, 1);
    frustum_.planes[VLFrustum::LEFT_PLANE] = plane(c3, c0, 1);
    frustum_.planes[VLFrustum::RIGHT_PLANE] = plane(c3, c0, -1);
    frustum_.planes[VLFrustum::BOTTOM_PLANE] = plane(c3, c1, 1);
    frustum_.planes[VLFrustum::TOP_PLANE] = plane(c3, c1, -1);
    // The box starts at the camera and grows by the four far corners; a corner whose three planes
    // have no single intersection is left out.
    frustum_.origin = position_;
    frustum_.box = {position_.x, position_.y, position_.z, position_.x, position_.y, position_.z};
    const VLPlane* p = frustum_.planes;
    const int sides[4][2] = {{VLFrustum::TOP_PLANE, VLFrustum::LEFT_PLANE},
                             {VLFrustum::TOP_PLANE, VLFrustum::RIGHT_PLANE},
                             {VLFrustum::BOTTOM_PLANE, VLFrustum::LEFT_PLANE},
                             {VLFrustum::BOTTOM_PLANE, VLFrustum::RIGHT_PLANE}};
    for (const auto& side : sides) {
        VLVector3 corner;
        if (IntersectThreePlanes(p[VLFrustum::FAR_PLANE], p[side[0]], p[side[1]], corner))
            ExpandBox(frustum_.box, corner);
    }
    return 0;
}

// ---------------------------------------------------------------- viewport

void VLUnitCamera::DefaultViewport(VLRect4& out)
{
    // The graphic module's default viewport wins. Without that module the viewport is the whole
    // screen mode, or all zeros without a mode.
    if (VLGraphic* graphic = VLGraphic::Instance()) {
        const VLRect4* rect = graphic->GetDefaultViewport();
        for (int i = 0; i < 4; ++i) out[i] = (*rect)[i];
        return;
    }
    const VLScreenMode* mode = device_ ? device_->GetScreenMode() : nullptr;
    out[0] = out[1] = 0;
    out[2] = mode ? mode->width : 0;
    out[3] = mode ? mode->height : 0;
}

bool VLUnitCamera::IsWholeScreen(const VLRect4& rect)
{
    const VLScreenMode* mode = device_ ? device_->GetScreenMode() : nullptr;
    // False without a screen mode.
    return mode && rect[0] == 0 && rect[1] == 0 && rect[2] == mode->width && rect[3] == mode->height;
}

int VLUnitCamera::SetViewport(const VLRect4* rect)
{
    // Marked dirty in both cases, so UpdateMatrices sends it.
    viewportDirty_ = true;
    if (rect) {
        for (int i = 0; i < 4; ++i) viewport_[i] = (*rect)[i];
        ownViewport_ = true;
    } else {
        DefaultViewport(viewport_);
        ownViewport_ = false;
    }
    fullScreen_ = IsWholeScreen(viewport_);
    return 0;
}

void VLUnitCamera::UpdateMatrices()
{
    // A camera without its own viewport follows changes of the default, such as a new screen size,
    // here before each send; its own viewport is never changed here.
    if (!ownViewport_) {
        VLRect4 defaults;
        DefaultViewport(defaults);
        if (defaults[0] != viewport_[0] || defaults[1] != viewport_[1] || defaults[2] != viewport_[2] ||
            defaults[3] != viewport_[3]) {
            for (int i = 0; i < 4; ++i) viewport_[i] = defaults[i];
            fullScreen_ = IsWholeScreen(viewport_);
            viewportDirty_ = true;
        }
    }
    if (device_) {
        // Only the dirty parts are sent. All flags are cleared afterwards, even without a device.
        if (projectionDirty_) device_->SetTransform(VL_TRANSFORM_PROJECTION, &projection_.m);
        if (viewDirty_) device_->SetTransform(VL_TRANSFORM_VIEW, &view_.m);
        if (viewportDirty_) device_->SetViewport(&viewport_);
    }
    projectionDirty_ = viewDirty_ = viewportDirty_ = false;
}

void VLUnitCamera::UpdateViewport()
{
    // A full-screen viewport is first reset to the default; then the attribute is read again and
    // replaces it when it is a valid rectangle.
    if (fullScreen_) {
        DefaultViewport(viewport_);
        ownViewport_ = false;
        fullScreen_ = IsWholeScreen(viewport_);
    }
    OnViewportChanged();
    UpdateProjection();
    UpdateFrustum();
}

// ---------------------------------------------------------------- screen and world

int VLUnitCamera::ScreenToRay(const int* point, VLSegment* out)
{
    // tl, tr and bl are far-plane corners; h and v span the far rectangle from its top left
    // corner.
    const VLPlane* p = frustum_.planes;
    VLVector3 tl, tr, bl;
    IntersectThreePlanes(p[VLFrustum::FAR_PLANE], p[VLFrustum::TOP_PLANE], p[VLFrustum::LEFT_PLANE], tl);
    IntersectThreePlanes(p[VLFrustum::FAR_PLANE], p[VLFrustum::TOP_PLANE], p[VLFrustum::RIGHT_PLANE], tr);
    IntersectThreePlanes(p[VLFrustum::FAR_PLANE], p[VLFrustum::BOTTOM_PLANE], p[VLFrustum::LEFT_PLANE], bl);
    const VLVector3 h = VectorSubtract(tr, tl);
    const VLVector3 v = VectorSubtract(bl, tl);
    float buffer[2] = {1, 1};
    BackBufferSize(buffer);
    VLGraphic* graphic = VLGraphic::Instance();
    const float* scale = graphic ? graphic->GetScale2D() : nullptr;
    // The screen point is scaled by the 2D scale and divided by the back buffer size, giving
    // fractions 0 to 1. Example: (400, 300) in an 800 by 600 buffer with scale 1 gives u = w =
    // 0.5, the centre of the far rectangle.
    const float u = static_cast<float>(point[0]) * (scale ? scale[0] : 1.0f) / buffer[0];
    const float w = static_cast<float>(point[1]) * (scale ? scale[1] : 1.0f) / buffer[1];
    VLVector3 from = position_;
    // Perspective rays start at the camera. Orthogonal rays start shifted by the same fractions
    // around it, so all rays run parallel.
    if (orthogonal_) from = VectorAdd(from, VectorAdd(VectorScale(h, u - 0.5f), VectorScale(v, w - 0.5f)));
    const VLVector3 to = VectorAdd(tl, VectorAdd(VectorScale(h, u), VectorScale(v, w)));
    *out = {from.x, from.y, from.z, to.x, to.y, to.z};
    return 0;
}

int VLUnitCamera::ProjectToScreen(const VLVector3* point, VLProjectedPoint* out)
{
    VLMatrix4 m;
    MultiplyMatrix(projection_, m, view_);
    const float in[4] = {point->x, point->y, point->z, 1.0f};
    float clip[4];
    TransformVector4(m, in, clip);
    // c is the absolute value of 1 / w; a w of 0 leaves the coordinates undivided.
    const float c = clip[3] != 0 ? std::fabs(1.0f / clip[3]) : 1.0f;
    const VLScreenMode* mode = device_ ? device_->GetScreenMode() : nullptr;
    const int halfW = mode ? (mode->bufferWidth ? mode->bufferWidth : mode->width) / 2 : 0;
    const int halfH = mode ? (mode->bufferHeight ? mode->bufferHeight : mode->height) / 2 : 0;
    VLGraphic* graphic = VLGraphic::Instance();
    const float* scale = graphic ? graphic->GetScale2D() : nullptr;
    const double sx = scale ? scale[0] : 1.0, sy = scale ? scale[1] : 1.0;
    // x goes from -1 to 1 onto 0 to 2 * halfW, then is divided by the 2D scale. For example, 0
    // with halfW 400 and scale 1 gives 400.
    out->x = RoundToInt((c * clip[0] + 1.0) * halfW / sx);
    // y is flipped, so clip y = 1 gives 0, the top of the screen.
    out->y = RoundToInt((halfH - halfH * static_cast<double>(c * clip[1])) / sy);
    out->depth = c * clip[2];
    return 0;
}

int VLUnitCamera::ProjectToScreen(const float* point, int* screen)
{
    const VLVector3 p{point[0], point[1], point[2]};
    VLProjectedPoint projected;
    // The depth is dropped; only x and y are written back.
    ProjectToScreen(&p, &projected);
    screen[0] = projected.x;
    screen[1] = projected.y;
    return 0;
}

// ---------------------------------------------------------------- life

int VLUnitCamera::Init()
{
    // The base result is not passed on. The camera's result is 1 only when there is no graphics
    // device.
    VLUnit3D::Init();
    // Cameras move before every other unit, which then see them where they are this frame.
    SetUpdateList(0);
    device_ = HostQuery<IVLGraphicDevice3D>();
    // A new camera is inactive and perspective with AutoClip off, and the view and projection are
    // not yet marked to be sent.
    cameraActive_ = orthogonal_ = viewportExclusive_ = autoClip_ = false;
    projectionDirty_ = viewDirty_ = viewportDirty_ = false;
    target_ = {0, 0, 0};
    fov_ = 0.7853982f;
    nearClip_ = autoNear_ = 1.0f;
    farClip_ = autoFar_ = 1000.0f;
    orthoScale_ = 1.0f;
    up_ = {0, 1, 0};
    for (s32& v : viewportAttribute_) v = 0;
    replaceable_ = true;
    DefaultViewport(viewport_);
    ownViewport_ = false;
    fullScreen_ = IsWholeScreen(viewport_);
    return device_ ? 0 : 1;
}

int VLUnitCamera::Close()
{
    // The camera is removed from the scene manager before the base Close, whether or not it was
    // active.
    if (VLSceneManager* scene = VLSceneManager::Instance()) scene->RemoveCamera(this);
    return VLUnit3D::Close();
}

} // namespace vlx
