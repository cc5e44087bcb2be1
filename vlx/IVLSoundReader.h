#pragma once
#include "IVLResourceReader.h"
#include "VLIds.h"

namespace vlx {

// The layout and length of a sound stream.
struct VLSoundStreamFormat {
    u32 sampleRate = 0;
    u32 channels = 0;
    u32 bitsPerSample = 0;
    u32 totalBytes = 0; // PCM bytes of the whole sound
};

// A resource reader that decodes sound files to little-endian PCM. Read fills
// the whole size asked, going on from the first byte when it passes the end.
class IVLSoundReader : public IVLResourceReader {
public:
    static constexpr u64 IID = VLID_IVLSoundReader;

    virtual int GetFormat(VLReaderHandle handle, VLSoundStreamFormat* out) = 0;
    // Back to the first PCM byte.
    virtual int Rewind(VLReaderHandle handle) = 0;
};

} // namespace vlx
