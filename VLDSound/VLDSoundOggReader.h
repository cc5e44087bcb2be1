#pragma once
#include "vlx/IVLSoundReader.h"
#include "vlx/Singleton.h"

namespace vlx {

// Decodes "ogg" files read through the file-system chain (so from pack files
// too) to 16-bit little-endian PCM. Stateless: each stream is a VLOggStream.
class VLDSoundOggReader : public IVLSoundReader, public Singleton<VLDSoundOggReader> {
public:
    VLDSoundOggReader() = default;
    ~VLDSoundOggReader() override = default;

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
