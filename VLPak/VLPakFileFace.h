#pragma once
// IVLPakFile and IVLFile both declare Exists(path) with one signature but
// different meanings. This face and VLPakFileSystemFace give each its own
// name, so that one object implements both.
#include "vlx/IVLPakFile.h"

namespace vlx {

class VLPakFileFace : public IVLPakFile {
public:
    bool Exists(const std::string& path) final { return PackHolds(path); }
    // True when a mounted pack holds the file.
    virtual bool PackHolds(const std::string& path) = 0;

protected:
    ~VLPakFileFace() = default;
};

} // namespace vlx
