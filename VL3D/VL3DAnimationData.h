#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "VL3DBlendTrack.h"
#include "VL3DJointTrack.h"
#include "VL3DResource.h"
#include "vlx/VLAnimationEvent.h"

namespace vlx {

// Bits of VL3DAnimationData::rootFlags: the parts of rootTransform that apply.
enum VL3DRootFlag : u32 { VL3D_ROOT_ROTATION = 1, VL3D_ROOT_TRANSLATION = 2, VL3D_ROOT_SCALE = 4 };

// An animation file as read: shared by every mesh that plays it.
class VL3DAnimationData : public VL3DResource {
public:
    explicit VL3DAnimationData(IVLResourceManager* manager = nullptr) : VL3DResource(manager) {}

    int GetType() override { return VL_RESOURCE_ANIMATION; }

    // Reads a whole animation file. Returns nullptr, or the message that
    // refuses the file.
    const char* Parse(const u8* file, std::size_t size);
    // Frees the keys; the tracks, their names, the rate and the length stay.
    int Unload() override;
    // Only an animation of the same tracks, by name and in order, replaces this one.
    const char* Replace(VL3DResource* fresh) override;

    u32 version = 0;
    u32 framesPerSecond = 0;  // never 0
    u32 length = 0;           // in frames, never 0
    VLTransform rootTransform;
    u32 rootFlags = 0;
    std::vector<VL3DJointTrack> jointTracks;
    std::vector<VL3DBlendTrack> blendTracks;
    // Added by the meshes that play the animation, not read from the file:
    // they survive an unload and a reload of the tracks.
    std::vector<VLAnimationEvent> events;

protected:
    void Clear() override;
};

} // namespace vlx
