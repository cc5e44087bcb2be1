/*
 * Producer that makes an empty VL3DBlendshapeData on its resources_ and fills it by parsing the
 * whole file.
 */
#include "VL3DBlendshapeProducer.h"
#include "VL3DBlendshapeData.h"

namespace vlx {

VL3DResource* VL3DBlendshapeProducer::Make() { return new VL3DBlendshapeData(resources_); }

const char* VL3DBlendshapeProducer::Parse(VL3DResource* resource, const std::vector<u8>& file)
{
    return static_cast<VL3DBlendshapeData*>(resource)->Parse(file.data(), file.size());
}

} // namespace vlx
