#pragma once
#include <string>
#include "VLMath.h"

namespace vlx {

// What a mesh tells about one of its animations (IVLMesh::GetAnimationInfo).
struct VLAnimationInfo {
    std::string file;
    std::string name;          // the file title
    s32 index = 0;
    float duration = 0;        // seconds
    VLVector3 translation;     // the stored root motion
    VLVector3 rotation;        // Euler angles of the stored root rotation
    VLVector3 scale{1, 1, 1};
};

} // namespace vlx
