#pragma once
// "WarpSprite": pictures that change with the Frame attribute, drawn over the
// background without depth.
#include "KdWarpItem.h"

namespace vlx {

class KdWarpSprite final : public KdWarpItem {
private:
    ~KdWarpSprite() override = default;
    void OnAttached() override { depthTest_ = depthWrite_ = false; }
};

} // namespace vlx
