#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "VL3DJoint.h"
#include "VL3DMeshMaterial.h"
#include "VL3DNamedMatrix.h"
#include "VL3DResource.h"
#include "VL3DSubset.h"

namespace vlx {

class IVLGraphicDevice3D;

// A mesh file as read: shared by every mesh that uses the same path.
class VL3DMeshData : public VL3DResource {
public:
    explicit VL3DMeshData(IVLResourceManager* manager = nullptr) : VL3DResource(manager) {}
    ~VL3DMeshData() override;

    int GetType() override { return VL_RESOURCE_VIDEO; }
    // Gives the device data back and frees the payload; the lists stay.
    int Unload() override;
    // Only a mesh of the same subsets (vertices, layout, bones, shadow
    // volume, how they are drawn) and the same joints replaces this one.
    const char* Replace(VL3DResource* fresh) override;

    // Reads a whole mesh file. capabilities are the device's capability bits
    // (shadow volumes, hardware skinning and kept vertex buffers change what
    // is read and kept); keepGeometry keeps the payload whatever the device.
    // Returns nullptr, or the message that refuses the file.
    const char* Parse(const u8* file, std::size_t size, int capabilities, bool keepGeometry);
    // Puts every subset's indices, declaration and (where the device draws
    // them as stored) vertices on the device, then frees the payload unless
    // it must be kept.
    void CreateDeviceData(IVLGraphicDevice3D* device);
    void ReleaseDeviceData();

    u32 version = 0;
    std::vector<u8> payload;
    std::vector<VL3DMeshMaterial> materials;
    std::vector<VL3DSubset> subsets;
    std::vector<VL3DNamedMatrix> locators;
    std::vector<VL3DNamedMatrix> attachments;
    std::vector<VL3DJoint> joints;
    u32 rootMotionJoint = 0;
    VLBox box;
    VLVector3 sphereCentre;
    float sphereRadius = 0;
    // The payload must outlive the load: software-processed, morphable or
    // blended subsets, a device without kept vertex buffers, or keepGeometry.
    bool keepPayload = false;
    // Counts the reloads that replaced the data, so that what a mesh built
    // from the data it read before can be told apart.
    u32 replacements = 0;

protected:
    void Clear() override;

private:
    IVLGraphicDevice3D* device_ = nullptr;
};

} // namespace vlx
