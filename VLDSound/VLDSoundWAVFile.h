#pragma once
#include <string>
#include <vector>
#include "vlx/IVLFile.h"
#include "vlx/IVLSoundReader.h"

namespace vlx {

// One open RIFF "WAVE" file: its format block and its "data" chunk, read in
// pieces through a file system. Every size the file states is bounded by the
// bytes the file holds.
class VLDSoundWAVFile {
public:
    explicit VLDSoundWAVFile(IVLFile* files) : files_(files) {}
    ~VLDSoundWAVFile();

    // 0, or 1 when the path does not open or is not a usable WAVE file.
    int Open(const std::string& path);
    void Close();
    // Fills `size` bytes, going on from the first data byte at the end.
    void Read(void* destination, u32 size);
    int Rewind();
    void GetFormat(VLSoundStreamFormat* out) const;

private:
    bool ReadAt(u32 position, void* out, u32 size);
    // Finds the chunk `id` among the chunks of the RIFF body from `from`.
    bool FindChunk(const char* id, u32 from, u32* dataStart, u32* size);
    bool ReadFormat(u32 start, u32 size);

    IVLFile* files_;
    VLFileHandle file_ = nullptr;
    u32 fileSize_ = 0;
    u32 riffEnd_ = 0;
    u16 formatTag_ = 0;
    u16 channels_ = 0;
    u32 sampleRate_ = 0;
    u16 bitsPerSample_ = 0;
    std::vector<u8> extra_;
    u32 dataStart_ = 0;
    u32 dataSize_ = 0;
    u32 unread_ = 0;
};

} // namespace vlx
