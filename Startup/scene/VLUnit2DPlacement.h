#pragma once
// What the graphic manager needs of a 2D unit: when the 2D scale or offset
// changes, every active 2D unit places itself again. The 2D units derive from
// it; the graphic manager finds them among the factory's units by cast.

namespace vlx {

class VLUnit2DPlacement {
public:
    // The 2D scale changed: sizes and position follow.
    virtual int OnDisplaySizeChanged() = 0;
    // The 2D offset changed: the position follows.
    virtual int RefreshPosition() = 0;

protected:
    ~VLUnit2DPlacement() = default;
};

} // namespace vlx
