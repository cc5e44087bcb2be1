#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "VL3DBlendshapeTarget.h"
#include "VL3DResource.h"

namespace vlx {

// A blendshape file as read: shared by every mesh that uses it.
class VL3DBlendshapeData : public VL3DResource {
public:
    explicit VL3DBlendshapeData(IVLResourceManager* manager = nullptr) : VL3DResource(manager) {}

    int GetType() override { return VL_RESOURCE_ANIMATION; }

    // Reads a whole blendshape file; every version is accepted. Returns
    // nullptr, or the message that refuses the file.
    const char* Parse(const u8* file, std::size_t size);
    // Frees the offsets; the targets, their names and vertices stay.
    int Unload() override;
    // Only a blendshape of the same targets (names, subsets and vertices)
    // replaces this one: the meshes checked those vertices against their own.
    const char* Replace(VL3DResource* fresh) override;

    u32 version = 0;
    std::vector<VL3DBlendshapeTarget> targets;

protected:
    void Clear() override;
};

} // namespace vlx
