#pragma once
#include "VL3DFileReader.h"
#include "vlx/Singleton.h"

namespace vlx {

// The reader of "vlmesh" files.
class VL3DFileReaderMesh : public VL3DFileReader, public Singleton<VL3DFileReaderMesh> {
public:
    VL3DFileReaderMesh() : VL3DFileReader("vlmesh") {}
};

} // namespace vlx
