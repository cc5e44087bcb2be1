#pragma once
#include "vlx/IVLSoundReader.h"
#include "vlx/Singleton.h"

namespace vlx {

// Reads "wav" files from the disk only (never from pack files), through the
// lowest file system of the chain. Stateless: each stream is a VLDSoundWAVFile.
class VLDSoundWAVReader : public IVLSoundReader, public Singleton<VLDSoundWAVReader> {
public:
    VLDSoundWAVReader() = default;
    ~VLDSoundWAVReader() override = default;

    int QueryInterface(const u64* id, void** out) override;
    int Open(const std::string& path, VLReaderHandle* out) override;
    int Close(VLReaderHandle handle) override;
    int Read(VLReaderHandle handle, void* destination, u32 size) override;
    bool AcceptsExtension(const std::string& extension) override;
    int GetFormat(VLReaderHandle handle, VLSoundStreamFormat* out) override;
    int Rewind(VLReaderHandle handle) override;

    void Register(IVLUnknown* core);
};

} // namespace vlx
