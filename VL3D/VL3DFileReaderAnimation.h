#pragma once
#include "VL3DFileReader.h"
#include "vlx/Singleton.h"

namespace vlx {

// The reader of "vlanim" files.
class VL3DFileReaderAnimation : public VL3DFileReader, public Singleton<VL3DFileReaderAnimation> {
public:
    VL3DFileReaderAnimation() : VL3DFileReader("vlanim") {}
};

} // namespace vlx
