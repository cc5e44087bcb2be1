#pragma once
#include <cstddef>
#include "VL3DFileFormat.h"

namespace vlx {

// The file's header and where its payload lies.
struct VL3DFileHeader {
    u32 version = 0;
    u32 count = 0;  // chunk count, or the payload size of a flat file

    // Reads the 16-byte header. Returns nullptr, or the message that refuses
    // the file: notKind for a wrong magic, "File version is too high" when
    // limitVersion and the version is above the flat one, corrupt when the
    // header is cut short.
    const char* Read(VLByteReader& in, const char* magic, const char* notKind, bool limitVersion, const char* corrupt);

    // The first chunk of the type in the table that follows the header.
    // Returns false when there is none; *corrupt is set when the table or the
    // chunk lies outside the file.
    bool FindChunk(const u8* file, std::size_t size, u32 type, VL3DByteRange* out, bool* corrupt) const;
};

} // namespace vlx
