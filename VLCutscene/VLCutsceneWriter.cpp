#include "VLCutsceneWriter.h"
#include <cstring>

namespace vlx {

void VLCutsceneWriter::F32(float value)
{
    u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    bytes_.WriteU32(bits);
}

int VLCutsceneWriter::Flush()
{
    if (bytes_.Size() == 0) return 0;
    const int result = serialize_->Write(bytes_.Data(), static_cast<u32>(bytes_.Size()));
    bytes_ = VLByteWriter();
    return result;
}

} // namespace vlx
