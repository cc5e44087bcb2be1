#pragma once
#include "VL3DFileReader.h"
#include "vlx/Singleton.h"

namespace vlx {

// The reader of "vlblend" files.
class VL3DFileReaderBlendshape : public VL3DFileReader, public Singleton<VL3DFileReaderBlendshape> {
public:
    VL3DFileReaderBlendshape() : VL3DFileReader("vlblend") {}
};

} // namespace vlx
