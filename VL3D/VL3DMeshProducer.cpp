/*
 * Reads a mesh file into cached mesh data with the device's capabilities (zero without a device)
 * and the keep-geometry flag, then builds its device data; cached data whose payload is empty is
 * read again while geometry is kept.
 */
#include "VL3DMeshProducer.h"
#include "VL3DMeshData.h"
#include "vlx/IVLGraphicDevice3D.h"

namespace vlx {

bool VL3DMeshProducer::NeedsReload(IVLResource* cached)
{
    return keepGeometry_ && static_cast<VL3DMeshData*>(cached)->payload.empty();
}

VL3DResource* VL3DMeshProducer::Make() { return new VL3DMeshData(resources_); }

const char* VL3DMeshProducer::Parse(VL3DResource* resource, const std::vector<u8>& file)
{
    auto* mesh = static_cast<VL3DMeshData*>(resource);
    const int capabilities = device_ ? device_->GetCapabilities() : 0;
    // A non-null result is the reason the file was refused; it is passed on without creating
    // device data.
    if (const char* refused = mesh->Parse(file.data(), file.size(), capabilities, keepGeometry_)) return refused;
    mesh->CreateDeviceData(device_);
    return nullptr;
}

} // namespace vlx
