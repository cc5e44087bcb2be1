#pragma once
// One quad of an item description before it is built into a warp record:
// where it lies on its cube face and what it shows.
#include <string>
#include <vector>

namespace vlx {

enum KdRecordType : int { KD_RECORD_IMAGE = 1, KD_RECORD_IMAGE_LIST = 2, KD_RECORD_BINK = 3, KD_RECORD_SIMPLE_AREA = 4 };

struct KdItemQuad {
    int type = KD_RECORD_IMAGE;
    int face = 0;
    // Face space, -1..1 on both axes, y upwards.
    float x1 = -1, y1 = -1, x2 = 1, y2 = 1;
    std::vector<std::string> paths;
    // ImageList: frame number to index into paths, -1 for nothing shown.
    std::vector<int> frameMap;
    std::string name;
    std::string kind;
};

} // namespace vlx
