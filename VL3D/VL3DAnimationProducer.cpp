/*
 * Producer that makes an empty VL3DAnimationData on its resources_ and fills it by parsing the
 * whole file.
 */
#include "VL3DAnimationProducer.h"
#include "VL3DAnimationData.h"

namespace vlx {

VL3DResource* VL3DAnimationProducer::Make() { return new VL3DAnimationData(resources_); }

const char* VL3DAnimationProducer::Parse(VL3DResource* resource, const std::vector<u8>& file)
{
    return static_cast<VL3DAnimationData*>(resource)->Parse(file.data(), file.size());
}

} // namespace vlx
