#pragma once
// The IVLFile side of the pair described in VLPakFileFace.h.
#include "vlx/IVLFile.h"

namespace vlx {

class VLPakFileSystemFace : public IVLFile {
public:
    bool Exists(const std::string& path) final { return FileExists(path); }
    // True when the file opens for reading, from a pack or from below.
    virtual bool FileExists(const std::string& path) = 0;

protected:
    ~VLPakFileSystemFace() = default;
};

} // namespace vlx
