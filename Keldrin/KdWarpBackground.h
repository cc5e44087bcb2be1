#pragma once
// "WarpBackground": the full-face pictures of the panorama, drawn with depth.
#include "KdWarpItem.h"

namespace vlx {

class KdWarpBackground final : public KdWarpItem {
private:
    ~KdWarpBackground() override = default;
};

} // namespace vlx
