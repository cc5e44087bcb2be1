#pragma once
// A polygonal region of the 2D screen (class "Area"): its Outline is cut into
// triangles by the triangulation module, drawn as filled triangles, and
// picked with a winding test. An area picks while active, even invisible.
#include <vector>
#include "VLUnit2D.h"
#include "vlx/IVLUnitArea.h"

struct lua_State;

namespace vlx {

class IVLTriangulation;

class VLUnitArea : public VLUnit2D, public virtual IVLUnitArea {
public:
    static constexpr u64 kClassUid = 0x006A1B16A3272144ull;
    static constexpr u64 kColorUid = 0x000D1D925C6855DDull;

    VLUnitArea() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitArea, IVLUnit2D, then the unit chain.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnit
    bool IsDrawn() override { return pickable_ && IsActive(); }
    int SetDrawable(bool drawable) override;
    int Draw() override;
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int Init() override;

    // Hook of "Outline": the triangles follow the outline.
    int OnOutlineChanged() override { return Triangulate(); }
    // Empties the triangles and asks the triangulation service anew; its result.
    int Triangulate();

    // Three points a triangle, relative to the absolute position.
    const std::vector<VLPos2D>& Triangles() const { return triangles_; }
    const std::vector<VLPos2D>& Outline() const { return outline_; }
    // Position plus the sum of the outline points (not their mean).
    VLPos2D Center() const;

private:
    // The editor moves, inserts and removes outline points and puts the old
    // triangles back when the triangulation refuses an outline.
    friend class VLUnitAreaEditor;

    static int GetCenterMethod(lua_State* L, IVLUnit* unit, int* results);

    u32 color_ = 0x80000080;
    IVLTriangulation* triangulation_ = nullptr;
    std::vector<VLPos2D> triangles_;
    bool pickable_ = false;
};

} // namespace vlx
