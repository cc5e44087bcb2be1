#include "VLUnit2D.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <set>
#include "units/VLAttributeRow.h"
#include "core/HostCore.h"
#include "editor/VLUnit2DEditor.h"
#include "files/VLSerialize.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitRef.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLDraw2DParams.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// The unit table finds the unit behind the interface, and the unit tells
// whether it is a 2D unit: no type check walks the class's bases.
VLUnit2D* As2D(IVLUnknown* target)
{
    VLUnit* unit = VLUnit::Of(target);
    return unit ? unit->As2D() : nullptr;
}

// The 2D unit at a unit index; null for none or for a unit of another kind.
VLUnit2D* Unit2DAt(const VLUnitFactory* factory, s32 index)
{
    VLUnit* unit = factory ? factory->GetUnitObject(index) : nullptr;
    return unit ? unit->As2D() : nullptr;
}

void PositionChanged(IVLUnknown* target)
{
    if (VLUnit2D* unit = As2D(target)) unit->OnPositionChanged();
}
void DimensionChanged(IVLUnknown* target)
{
    if (VLUnit2D* unit = As2D(target)) unit->OnDimensionChanged();
}
void OutlineChanged(IVLUnknown* target)
{
    if (VLUnit2D* unit = As2D(target)) unit->OnOutlineChanged();
}
void PlacementChanged(IVLUnknown* target)
{
    if (VLUnit2D* unit = As2D(target)) unit->OnPlacementChanged();
}
void RotationChanged(IVLUnknown* target)
{
    if (VLUnit2D* unit = As2D(target)) unit->UpdateAbsoluteRotation();
}
void WindowChanged(IVLUnknown* target)
{
    if (VLUnit2D* unit = As2D(target)) unit->UpdateAbsoluteWindow();
}

// The unit index of the unit's parent, -1 for none. A unit's Parent is the
// reference the factory made for it when it was set up: a write retargets it,
// never replaces it, so its index is read without a virtual call.
s32 ParentIndexOf(const VLUnit* unit)
{
    const IVLUnitRef* parent = unit->ParentRef();
    return parent ? static_cast<const VLUnitRef*>(parent)->TargetIndex() : -1;
}

// SaturatedSum of two ints, held at an end where the add itself overflows:
// no widening on the root's placement, which every position write runs.
s32 SaturatedAdd(s32 a, s32 b)
{
    s32 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? INT_MIN : INT_MAX;
    return sum;
}

// A switching unit placed, and whether what place changes moved: kept out of
// the placement hooks, which keep no state before for a unit not switching.
template <class PlaceStep, class PlaceState>
[[gnu::noinline]] bool PlaceMoves(VLUnit2D* unit, PlaceStep place, PlaceState state)
{
    const auto before = state(unit);
    place(unit);
    return !(state(unit) == before);
}

// Whether either anchor is set, in one read.
bool AnyAnchor(const bool* anchors)
{
    u16 both = 0;
    static_assert(sizeof both == 2 * sizeof *anchors, "two anchors in one read");
    std::memcpy(&both, anchors, sizeof both);
    return both != 0;
}

// The back buffer's {width, height}; 0, 0 without a device.
void BackBufferSize(s32* size)
{
    size[0] = size[1] = 0;
    IVLGraphicDevice2D* device = VLUnit2D::Device2D();
    const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr;
    if (!mode) return;
    size[0] = mode->bufferWidth ? mode->bufferWidth : mode->width;
    size[1] = mode->bufferHeight ? mode->bufferHeight : mode->height;
}

// The bits of a number, so that a NaN compares equal to itself.
u32 FloatBits(float v)
{
    u32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// A scaled length in whole pixels.
s32 Px(double v) { return RoundToInt(v); }

} // namespace

VLUnit* VLUnit2D::Create() { return new VLUnit2D(); }

IVLGraphicDevice2D* VLUnit2D::Device2D()
{
    if (!s_device2D) s_device2D = HostQuery<IVLGraphicDevice2D>();
    return s_device2D;
}

int VLUnit2D::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Unit2D";
    infos.description = "Base class for 2D unit classes";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnit2D::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    if (factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    s_device2D = HostQuery<IVLGraphicDevice2D>();

    VLAttributeRow rows[] = {
        {"Position~X~Y", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLUnit2D, position_), 2, &PositionChanged, kPositionUid},
        {"Dimension~Width~Height", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLUnit2D, dimension_), 2, &DimensionChanged,
         kDimensionUid},
        {"Outline", ATTRIBUTE_ARRAY_VLPOS2D, VL_ATTRIBUTE_OFFSET(VLUnit2D, outline_), 1, &OutlineChanged, kOutlineUid},
        {"Anchors~Right~Bottom", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnit2D, anchors_), 2, &PlacementChanged,
         kAnchorsUid},
        {"NoOffset", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnit2D, noOffset_), 1, &PlacementChanged, kNoOffsetUid},
        {"Rotation", ATTRIBUTE_F32_ROTATION, VL_ATTRIBUTE_OFFSET(VLUnit2D, rotation_), 1, &RotationChanged, kRotationUid},
        {"Window~Left~Top~Right~Bottom", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLUnit2D, window_), 4, &WindowChanged,
         kWindowUid},
    };
    // The outline is saved but replayed at activation only after the others.
    const u8 outlineFlags[10] = {0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    std::copy(outlineFlags, outlineFlags + 10, rows[2].flags);
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnit2D::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnit2D::IID && !IsClosed()) {
        *out = static_cast<IVLUnit2D*>(this);
        return 0;
    }
    return VLUnit::QueryInterface(id, out);
}

// ---------------------------------------------------------------- setters

int VLUnit2D::SetPosition(const s32* position)
{
    position_[0] = position[0];
    position_[1] = position[1];
    return OnPositionChanged();
}

int VLUnit2D::SetDimension(const s32* dimension)
{
    dimension_[0] = dimension[0];
    dimension_[1] = dimension[1];
    return OnDimensionChanged();
}

int VLUnit2D::SetRotation(float radians)
{
    rotation_ = radians;
    return UpdateAbsoluteRotation();
}

int VLUnit2D::SetNoOffset(bool noOffset)
{
    noOffset_ = noOffset;
    return OnPlacementChanged();
}

int VLUnit2D::SetWindow(const s32* window)
{
    std::copy(window, window + 4, window_);
    return UpdateAbsoluteWindow();
}

// ---------------------------------------------------------------- placement

VLUnit2D* VLUnit2D::Parent2D() const
{
    // No unit lies at a negative index: a root asks the table nothing.
    const s32 index = ParentIndexOf(this);
    return index < 0 ? nullptr : Unit2DAt(VLUnitFactory::Instance(), index);
}

// Pre-order over the unit's 2D subtree without recursion, the unit itself
// left out: a chain of any depth takes no more stack than one unit. A hook may
// edit a children list; each unit's list is read when its turn comes. A
// hand-written file may list a unit in its own Children, or units in each
// other's: only a child this unit is the parent of takes its place from it,
// each unit is visited once, and the walk stops after as many steps as the
// table has units.
void VLUnit2D::PlaceBelow(void (*place)(VLUnit2D*))
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The units still to visit; it takes no memory while no unit has a child,
    // as most units have none.
    std::vector<VLUnit2D*> pending;
    const u32 walk = ++s_walk;
    walkMark_ = walk;
    const int bound = factory ? factory->Units().Count() : 1;
    VLUnit2D* unit = this;
    for (int steps = 0; unit && steps <= bound; ++steps) {
        if (!unit->IsClosed()) {
            if (unit != this) place(unit);
            const VLUnitRefList& refs = unit->GetChildren()->refs;
            for (auto ref = refs.rbegin(); factory && ref != refs.rend(); ++ref) {
                VLUnit2D* child = Unit2DAt(factory, (*ref)->GetTargetIndex());
                // Parents may form a loop in such a file: each unit is visited once.
                if (!child || child->walkMark_ == walk || child->Parent2D() != unit) continue;
                child->walkMark_ = walk;
                pending.push_back(child);
            }
        }
        unit = pending.empty() ? nullptr : pending.back();
        if (unit) pending.pop_back();
    }
}

// While the unit becomes active or inactive (its change callbacks are
// replayed, its scripts hear it), its subtree already stands where it
// belongs: its children switched first and were placed from this unit as it
// stood, which the activation placed first. The subtree is walked only when
// the unit's own placement moved after all.
template <class PlaceStep, class PlaceState>
int VLUnit2D::PlaceSubtree(PlaceStep place, PlaceState state)
{
    if (switches_ > 0) {
        if (!PlaceMoves(this, place, state)) return 0;
    } else {
        place(this);
    }
    // A unit without children has no subtree to follow it.
    if (VLUnit::GetChildren()->refs.empty()) return 0;
    PlaceBelow(place);
    return 0;
}

inline void VLUnit2D::ComputeAbsolutePosition()
{
    // Most units are 2D roots without anchors: their own position and the offset.
    if (ParentIndexOf(this) < 0 && !AnyAnchor(anchors_)) {
        holdsOffset_ = !noOffset_;
        VLGraphic* graphic = VLGraphic::Instance();
        const int* offset = !noOffset_ && graphic ? graphic->GetOffset2D() : nullptr;
        absPosition_[0] = offset ? SaturatedAdd(position_[0], offset[0]) : position_[0];
        absPosition_[1] = offset ? SaturatedAdd(position_[1], offset[1]) : position_[1];
        return;
    }
    ComputeAbsolutePositionFrom(Parent2D());
}

// parent: the 2D parent, null for none (a root with anchors, or a unit whose
// parent is no 2D unit, which is placed as a root).
void VLUnit2D::ComputeAbsolutePositionFrom(const VLUnit2D* parent)
{
    s32 screen[2] = {0, 0};
    if ((anchors_[0] || anchors_[1]) && !parent) BackBufferSize(screen);
    for (int axis = 0; axis < 2; ++axis) {
        s32 v = position_[axis];
        if (anchors_[axis]) {
            const s32 extent =
                parent ? Px(static_cast<double>(parent->dimension_[axis] * parent->scale_[axis])) : screen[axis];
            const s32 own = Px(static_cast<double>(dimension_[axis] * scale_[axis]));
            v = SaturatedSum(SaturatedSum(extent, -s64(own)), -s64(position_[axis]));
        }
        if (parent) v = SaturatedSum(v, parent->absPosition_[axis]);
        absPosition_[axis] = v;
    }
    // The offset moves a whole 2D chain once: a parent's absolute position
    // already holds it, so a child adds it only when no ancestor did.
    const bool inherited = parent && parent->holdsOffset_;
    holdsOffset_ = inherited || !noOffset_;
    VLGraphic* graphic = VLGraphic::Instance();
    if (!noOffset_ && !inherited && graphic) {
        const int* offset = graphic->GetOffset2D();
        absPosition_[0] = SaturatedSum(absPosition_[0], offset[0]);
        absPosition_[1] = SaturatedSum(absPosition_[1], offset[1]);
    }
}

void VLUnit2D::ComputeAbsoluteRotation()
{
    const VLUnit2D* parent = Parent2D();
    float r = (parent ? parent->absRotation_ : 0.0f) + rotation_;
    if (r > VL_PI) r -= VL_TWO_PI;
    if (r < -VL_PI) r += VL_TWO_PI;
    absRotation_ = r;
}

void VLUnit2D::ComputeAbsoluteScale()
{
    const VLUnit2D* parent = Parent2D();
    for (int axis = 0; axis < 2; ++axis) absScale_[axis] = scale_[axis] * (parent ? parent->absScale_[axis] : 1.0f);
}

// The own window is relative to the parent window's top-left corner and is
// clipped on the right and bottom only.
void VLUnit2D::ComputeAbsoluteWindow()
{
    const VLUnit2D* parent = Parent2D();
    const s32* outer = parent && !IsEmptyWindow(parent->absWindow_) ? parent->absWindow_ : nullptr;
    if (!outer) {
        std::copy(window_, window_ + 4, absWindow_);
    } else if (IsEmptyWindow(window_)) {
        std::copy(outer, outer + 4, absWindow_);
    } else {
        absWindow_[0] = SaturatedSum(outer[0], window_[0]);
        absWindow_[1] = SaturatedSum(outer[1], window_[1]);
        absWindow_[2] = std::min(SaturatedSum(outer[0], window_[2]), outer[2]);
        absWindow_[3] = std::min(SaturatedSum(outer[1], window_[3]), outer[3]);
    }
}

void VLUnit2D::PlaceScale()
{
    ComputeAbsoluteScale();
    OnDimensionChanged();
}

void VLUnit2D::PlaceWindow() { ComputeAbsoluteWindow(); }

int VLUnit2D::OnPositionChanged()
{
    return PlaceSubtree([](VLUnit2D* unit) { unit->ComputeAbsolutePosition(); },
                        [](const VLUnit2D* unit) {
                            return std::array<s32, 3>{unit->absPosition_[0], unit->absPosition_[1], unit->holdsOffset_};
                        });
}

// A negative scale mirrors the unit to the left of (above) its position.
int VLUnit2D::OnDimensionChanged()
{
    for (int axis = 0; axis < 2; ++axis) {
        const s32 extent = Px(static_cast<double>(absScale_[axis] * static_cast<float>(dimension_[axis])));
        display_[axis] = absScale_[axis] < 0 ? extent : 0;
        display_[axis + 2] = absScale_[axis] < 0 ? 0 : extent;
    }
    return 0;
}

int VLUnit2D::OnPlacementChanged() { return OnPositionChanged(); }

int VLUnit2D::UpdateAbsoluteRotation()
{
    return PlaceSubtree([](VLUnit2D* unit) { unit->ComputeAbsoluteRotation(); },
                        [](const VLUnit2D* unit) { return FloatBits(unit->absRotation_); });
}

int VLUnit2D::UpdateAbsoluteScale()
{
    return PlaceSubtree([](VLUnit2D* unit) { unit->PlaceScale(); },
                        [](const VLUnit2D* unit) {
                            return std::array<u32, 2>{FloatBits(unit->absScale_[0]), FloatBits(unit->absScale_[1])};
                        });
}

int VLUnit2D::UpdateAbsoluteWindow()
{
    return PlaceSubtree([](VLUnit2D* unit) { unit->PlaceWindow(); },
                        [](const VLUnit2D* unit) {
                            return std::array<s32, 4>{unit->absWindow_[0], unit->absWindow_[1], unit->absWindow_[2],
                                                      unit->absWindow_[3]};
                        });
}

// A unit that becomes active is placed from its parent before its children
// switch, so that each of them, and the callbacks replayed on the way, find
// their parent where it belongs: the whole subtree is placed once, from the
// top down, however the children's switch runs before the parent's own.
void VLUnit2D::StartSwitch()
{
    if (IsActive()) {
        ComputeAbsolutePosition();
        ComputeAbsoluteRotation();
        ComputeAbsoluteScale();
        ComputeAbsoluteWindow();
    }
    ++switches_;
}

int VLUnit2D::EndSwitch(bool becameActive, int result)
{
    --switches_;
    return VLUnit::EndSwitch(becameActive, result);
}

// The graphic manager calls these on every active 2D unit in table order, in
// which a child may come before its parent: positions are recomputed from
// each 2D root down, so that no child reads its parent's old position.
int VLUnit2D::OnDisplaySizeChanged()
{
    if (!Parent2D()) OnPositionChanged();
    return OnDimensionChanged();
}

int VLUnit2D::RefreshPosition()
{
    if (!Parent2D()) OnPositionChanged();
    return 0;
}

int VLUnit2D::OnParentChanged(IVLUnitRef** newParent, int mode)
{
    const int result = VLUnit::OnParentChanged(newParent, mode);
    OnReparented();
    return result;
}

void VLUnit2D::OnReparented()
{
    OnPositionChanged();
    UpdateAbsoluteRotation();
    UpdateAbsoluteScale();
    UpdateAbsoluteWindow();
}

// Units that join or leave through the parent's Children list change parent
// without their own Parent hook; they are placed again here.
int VLUnit2D::OnChildrenChanged(VLUnitRefArray* newChildren, int mode)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    std::set<s32> touched;
    for (IVLUnitRef* ref : GetChildren()->refs) touched.insert(ref->GetTargetIndex());
    const int result = VLUnit::OnChildrenChanged(newChildren, mode);
    for (IVLUnitRef* ref : GetChildren()->refs) touched.insert(ref->GetTargetIndex());
    for (s32 index : touched) {
        VLUnit2D* child = Unit2DAt(factory, index);
        if (!child || child == this) continue;
        child->OnPositionChanged();
        child->UpdateAbsoluteRotation();
        child->UpdateAbsoluteScale();
        child->UpdateAbsoluteWindow();
    }
    return result;
}

// ---------------------------------------------------------------- tests

void VLUnit2D::PickRect(s32* out) const
{
    out[0] = SaturatedSum(absPosition_[0], display_[0]);
    out[1] = SaturatedSum(absPosition_[1], display_[1]);
    out[2] = SaturatedSum(absPosition_[0], display_[2]);
    out[3] = SaturatedSum(absPosition_[1], display_[3]);
}

bool VLUnit2D::Pick(const int* point, float* distance, IVLUnit* camera)
{
    s32 r[4];
    PickRect(r);
    if (!IsEmptyWindow(absWindow_)) {
        r[0] = std::max(r[0], absWindow_[0]);
        r[1] = std::max(r[1], absWindow_[1]);
        r[2] = std::min(r[2], absWindow_[2]);
        r[3] = std::min(r[3], absWindow_[3]);
    }
    bool hit = r[0] <= point[0] && point[0] < r[2] && r[1] <= point[1] && point[1] < r[3];
    if (hit && distance) *distance = -1.0f;
    if (PickEditorHandle(point, camera, distance, hit)) hit = true;
    return hit;
}

bool VLUnit2D::Overlap(const VLUnit2D* other, s32* out) const
{
    out[0] = std::max(absPosition_[0], other->absPosition_[0]);
    out[1] = std::max(absPosition_[1], other->absPosition_[1]);
    out[2] = std::min(SaturatedSum(absPosition_[0], dimension_[0]),
                      SaturatedSum(other->absPosition_[0], other->dimension_[0]));
    out[3] = std::min(SaturatedSum(absPosition_[1], dimension_[1]),
                      SaturatedSum(other->absPosition_[1], other->dimension_[1]));
    return out[0] < out[2] && out[1] < out[3];
}

bool VLUnit2D::HitTest(IVLUnit* other, bool test)
{
    if (!test) return true;
    const VLUnit2D* unit = dynamic_cast<VLUnit2D*>(other);
    s32 r[4];
    return unit && Overlap(unit, r);
}

// ---------------------------------------------------------------- drawing

VLUnit2D::Clip VLUnit2D::ClipForDrawing(s32* source) const
{
    if (IsEmptyWindow(absWindow_)) {
        s32 screen[2];
        BackBufferSize(screen);
        const s32 right = SaturatedSum(absPosition_[0], Px(static_cast<double>(dimension_[0] * scale_[0])));
        const s32 bottom = SaturatedSum(absPosition_[1], Px(static_cast<double>(dimension_[1] * scale_[1])));
        const bool visible = absPosition_[0] < screen[0] && absPosition_[1] < screen[1] && right > 0 && bottom > 0;
        return visible ? CLIP_WHOLE : CLIP_CULLED;
    }
    // A unit scaled to nothing shows nothing (and must not be divided by).
    if (absScale_[0] == 0.0f || absScale_[1] == 0.0f) return CLIP_CULLED;
    const double sx = absScale_[0], sy = absScale_[1];
    source[0] = Px((double(absWindow_[0]) - absPosition_[0]) / sx);
    source[1] = Px((double(absWindow_[1]) - absPosition_[1]) / sy);
    source[2] = SaturatedSum(source[0], Px((double(absWindow_[2]) - absWindow_[0]) / sx));
    source[3] = SaturatedSum(source[1], Px((double(absWindow_[3]) - absWindow_[1]) / sy));
    source[0] = std::max(source[0], 0);
    source[1] = std::max(source[1], 0);
    source[2] = std::min(source[2], dimension_[0]);
    source[3] = std::min(source[3], dimension_[1]);
    return source[0] < source[2] && source[1] < source[3] ? CLIP_WINDOW : CLIP_CULLED;
}

bool VLUnit2D::FillPlacement(VLDraw2DParams* params) const
{
    s32 source[4] = {0, 0, 0, 0};
    const Clip clip = ClipForDrawing(source);
    if (clip == CLIP_CULLED) return false;
    params->scale[0] = absScale_[0];
    params->scale[1] = absScale_[1];
    params->angle = absRotation_;
    params->destinations.resize(1);
    params->sources.clear();
    VLPoint2D& destination = params->destinations[0];
    destination.x = absPosition_[0];
    destination.y = absPosition_[1];
    if (clip == CLIP_WINDOW) {
        destination.x = SaturatedSum(destination.x, Px(static_cast<double>(source[0] * absScale_[0])));
        destination.y = SaturatedSum(destination.y, Px(static_cast<double>(source[1] * absScale_[1])));
        params->sources.push_back({source[0], source[1], source[2], source[3]});
    }
    return true;
}

// ---------------------------------------------------------------- life

int VLUnit2D::Init()
{
    const int result = VLUnit::Init();
    position_[0] = position_[1] = 0;
    dimension_[0] = dimension_[1] = 0;
    anchors_[0] = anchors_[1] = false;
    noOffset_ = false;
    rotation_ = 0;
    absPosition_[0] = absPosition_[1] = 0;
    absRotation_ = 0;
    scale_[0] = scale_[1] = 1.0f;
    absScale_[0] = absScale_[1] = 1.0f;
    std::fill(display_, display_ + 4, 0);
    InstallEditor<VLUnit2DEditor>();
    return result;
}

// Files up to 0x10005 stored the anchors the other way round.
int VLUnit2D::Load()
{
    const int result = VLUnit::Load();
    VLSerialize* serialize = VLSerialize::Instance();
    if (result == 0 && serialize && serialize->GetFileVersion() <= 0x10005) {
        anchors_[0] = !anchors_[0];
        anchors_[1] = !anchors_[1];
    }
    return result;
}

} // namespace vlx
