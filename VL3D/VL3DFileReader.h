#pragma once
#include <string>
#include <vector>
#include "vlx/IVLResourceReader.h"

namespace vlx {

class IVLFile;
class IVLResourceManager;

// The reader of one of the module's file kinds, chosen by the resource
// manager by extension; it reads through the engine's file chain.
class VL3DFileReader : public IVLResourceReader {
public:
    // extension: without the dot, compared without ASCII case.
    explicit VL3DFileReader(const char* extension) : extension_(extension) {}

    int QueryInterface(const u64* id, void** out) override;
    int Open(const std::string& path, VLReaderHandle* out) override;
    int Close(VLReaderHandle handle) override;
    // 0 when size bytes were read, 1 when the file ended first or failed.
    int Read(VLReaderHandle handle, void* buffer, u32 size) override;
    bool AcceptsExtension(const std::string& extension) override;

    // From the start of the file.
    int Seek(VLReaderHandle handle, u32 offset);
    // Enters the reader with the resource manager and keeps the file chain.
    void Register(IVLResourceManager* resources, IVLFile* files);
    // The whole file in one piece; false when it cannot be opened or read.
    bool ReadWholeFile(const std::string& path, std::vector<u8>* out);

private:
    std::string extension_;
    IVLFile* files_ = nullptr;
};

} // namespace vlx
