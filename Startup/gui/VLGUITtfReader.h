#pragma once
// Reads ".ttf" files whole, through the engine's file chain, so that fonts
// also come from pack files.
#include "vlx/IVLDataResourceReader.h"

namespace vlx {

class IVLFile;

class VLGUITtfReader : public IVLDataResourceReader {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Open(const std::string& path, VLReaderHandle* out) override;
    int Close(VLReaderHandle handle) override;
    // 1 unless exactly size bytes were read.
    int Read(VLReaderHandle handle, void* buffer, u32 size) override;
    bool AcceptsExtension(const std::string& extension) override;
    u32 GetSize(VLReaderHandle handle) override;

    // The file chain it reads through; without one it opens nothing.
    void BindFile(IVLFile* file) { file_ = file; }

private:
    IVLFile* file_ = nullptr;
};

} // namespace vlx
