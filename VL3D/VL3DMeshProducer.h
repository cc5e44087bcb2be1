#pragma once
#include "VL3DProducer.h"
#include "vlx/Singleton.h"

namespace vlx {

class IVLGraphicDevice3D;

// Makes the shared VL3DMeshData of a mesh file. What is read and kept depends
// on the device's capabilities and on the keep-geometry flag of the mesh that
// asks.
class VL3DMeshProducer : public VL3DProducer, public Singleton<VL3DMeshProducer> {
public:
    void SetDevice(IVLGraphicDevice3D* device) { device_ = device; }
    void SetKeepGeometry(bool keep) { keepGeometry_ = keep; }

    // Mesh data without its payload (freed after the load, or unloaded by the
    // cache since) is read again once a mesh needs its geometry.
    bool NeedsReload(IVLResource* cached) override;

protected:
    VL3DResource* Make() override;
    const char* Parse(VL3DResource* resource, const std::vector<u8>& file) override;

private:
    IVLGraphicDevice3D* device_ = nullptr;
    bool keepGeometry_ = false;
};

} // namespace vlx
