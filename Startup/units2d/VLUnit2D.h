#pragma once
// The base of every 2D unit (class "Unit2D"): an integer position and size on
// the 2D screen, a rotation, a per-axis scale, a clip window and an outline,
// all relative to the 2D parent. The absolute placement is kept up to date in
// the change hooks of those values, down the 2D children, never per frame.
#include <vector>
#include "scene/VLUnit2DPlacement.h"
#include "units/VLUnit.h"
#include "vlx/IVLUnitDisplay2D.h"
#include "vlx/VL2DTempl.h"

namespace vlx {

class IVLGraphicDevice2D;
class VLUnitFactory;
struct VLDraw2DParams;

class VLUnit2D : public VLUnit, public virtual IVLUnitDisplay2D, public VLUnit2DPlacement {
public:
    static constexpr u64 kClassUid = 0x00379C696A716AA0ull;
    static constexpr u64 kPositionUid = 0x001299DD27CDA4E8ull;
    static constexpr u64 kDimensionUid = 0x006D5D2135285A40ull;
    static constexpr u64 kOutlineUid = 0x004FA6980695016Cull;
    static constexpr u64 kAnchorsUid = 0x0049F2DBC2523DBCull;
    static constexpr u64 kNoOffsetUid = 0x003F8C095FF13F98ull;
    static constexpr u64 kRotationUid = 0x000A4489162DAE5Dull;
    static constexpr u64 kWindowUid = 0x000E399B22082AABull;

    // How a 2D unit is drawn this frame.
    enum Clip { CLIP_CULLED, CLIP_WHOLE, CLIP_WINDOW };

    VLUnit2D() { SetAs2D(this); }
    ~VLUnit2D() override { SetAs2D(nullptr); }

    // Declares "Unit2D" under "Unit"; its class index, -1 when refused.
    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();
    // The graphic device's 2D face, looked up when the class is declared.
    static IVLGraphicDevice2D* Device2D();

    // IVLUnknown: IVLUnit2D, then the unit chain.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnit2D
    const s32* GetPosition() override { return position_; }
    int SetPosition(const s32* position) override;
    const s32* GetDimension() override { return dimension_; }
    int SetDimension(const s32* dimension) override;
    float GetRotation() override { return rotation_; }
    int SetRotation(float radians) override;
    bool GetNoOffset() override { return noOffset_; }
    int SetNoOffset(bool noOffset) override;
    const s32* GetWindow() override { return window_; }
    int SetWindow(const s32* window) override;

    // IVLUnit: the display rectangle at the absolute position, clipped by the absolute window.
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int OnParentChanged(IVLUnitRef** newParent, int mode) override;
    void OnReparented() override;
    int OnChildrenChanged(VLUnitRefArray* newChildren, int mode) override;
    void StartSwitch() override;
    int EndSwitch(bool becameActive, int result) override;
    int Init() override;
    int Load() override;
    using VLUnit::HitTest;
    // Collision test against another unit: with test false always true;
    // otherwise the overlap of the two unscaled rectangles.
    virtual bool HitTest(IVLUnit* other, bool test);

    // Placement hooks, in the order subclasses extend them: each places the
    // unit, then its 2D subtree.
    virtual int OnPositionChanged();
    virtual int OnDimensionChanged();
    virtual int OnOutlineChanged() { return 0; }
    virtual int OnPlacementChanged();
    virtual int UpdateAbsoluteRotation();
    virtual int UpdateAbsoluteScale();
    virtual int UpdateAbsoluteWindow();
    // VLUnit2DPlacement
    int OnDisplaySizeChanged() override;
    int RefreshPosition() override;

    // The absolute placement.
    const s32* AbsolutePosition() const { return absPosition_; }
    float AbsoluteRotation() const { return absRotation_; }
    const float* AbsoluteScale() const { return absScale_; }
    const s32* AbsoluteWindow() const { return absWindow_; }
    // {left, top, right, bottom} relative to the absolute position.
    const s32* DisplayRect() const { return display_; }
    // The 2D parent: the parent unit when it is a 2D unit.
    VLUnit2D* Parent2D() const;

    // The overlap of the unscaled rectangles [absolute position, + Dimension);
    // false when they do not overlap, else true with *out {left, top, right, bottom}.
    bool Overlap(const VLUnit2D* other, s32* out) const;
    // Whether and how the unit shows on the back buffer; with CLIP_WINDOW the
    // source rectangle {left, top, right, bottom} in unscaled unit pixels.
    Clip ClipForDrawing(s32* source) const;
    // Scale, rotation, destination and source rectangle of the draw record; false when culled.
    bool FillPlacement(VLDraw2DParams* params) const;

protected:
    // The unit's own absolute placement, from its 2D parent's: the screen
    // position of the top-left corner (from the parent and the anchors), the
    // rotation, the scale and the clip window.
    void ComputeAbsoluteRotation();
    void ComputeAbsoluteScale();
    void ComputeAbsoluteWindow();
    // The unit's own step of a scale or window walk; subclasses that lay
    // their content out by them extend these.
    virtual void PlaceScale();
    virtual void PlaceWindow();
    // place on each unit of the 2D subtree below the unit, in pre-order.
    void PlaceBelow(void (*place)(VLUnit2D*));
    // place(unit) on the unit, then on its 2D subtree; state(unit) is what
    // place changes, compared to tell whether the subtree must follow.
    template <class PlaceStep, class PlaceState>
    int PlaceSubtree(PlaceStep place, PlaceState state);
    // The rectangle units are picked in: absolute position + display rectangle.
    void PickRect(s32* out) const;

    s32 position_[2] = {0, 0};
    s32 dimension_[2] = {0, 0};
    float scale_[2] = {1.0f, 1.0f};
    std::vector<VLPos2D> outline_;
    bool anchors_[2] = {false, false};
    bool noOffset_ = false;
    float rotation_ = 0;
    s32 display_[4] = {0, 0, 0, 0};
    s32 window_[4] = {0, 0, 0, 0};
    s32 absPosition_[2] = {0, 0};
    // Whether the absolute position holds the graphic manager's 2D offset.
    bool holdsOffset_ = false;
    // How many switches of the unit to active or inactive are under way.
    int switches_ = 0;
    float absRotation_ = 0;
    float absScale_[2] = {1.0f, 1.0f};
    s32 absWindow_[4] = {0, 0, 0, 0};

private:
    // Inline for the placement's own steps, in VLUnit2D.cpp: the absolute
    // position of a root without anchors is set there at once, any other's
    // from its 2D parent.
    inline void ComputeAbsolutePosition();
    void ComputeAbsolutePositionFrom(const VLUnit2D* parent);

    static inline IVLGraphicDevice2D* s_device2D = nullptr;
    // The walk over a subtree that last visited the unit, so that a loop of
    // parents in a hand-written file is walked once.
    static inline u32 s_walk = 0;
    u32 walkMark_ = 0;
};

// True when a window {left, top, right, bottom} is empty.
inline bool IsEmptyWindow(const s32* w) { return w[0] >= w[2] && w[1] >= w[3]; }

} // namespace vlx
