#pragma once
// "WarpBackground": the full-face pictures of the panorama, drawn with depth.
#include "KdWarpItem.h"

namespace vlx {

class KdWarpBackground final : public KdWarpItem {
public:
    KdWarpBackground() : KdWarpItem(KD_WARP_BACKGROUND) {}

private:
    ~KdWarpBackground() override = default;
};

} // namespace vlx
