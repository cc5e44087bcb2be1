#pragma once
// What the engine's image readers share: the one QueryInterface body, the
// extension test, the size limit of a decoded image and the bounded reading
// of a file's bytes.
#include <memory>
#include <string>
#include "vlx/IVLFile.h"
#include "vlx/IVLImageReader.h"

namespace vlx {

class VLImageReaderBase : public IVLImageReader {
public:
    // A decoded image is width x height x 4 bytes; files that claim more are
    // refused before anything is allocated for them.
    static constexpr u64 kMaxImageBytes = u64(256) << 20;

    // Answers IVLImageReader with the reader itself.
    int QueryInterface(const u64* id, void** out) override;

    // Whether width x height pixels may be decoded; *byteSize = width x height x 4.
    static bool SizeAllowed(u64 width, u64 height, u32* byteSize);
    // Case of a-z ignored.
    static bool SameExtension(const std::string& extension, const char* name);
    // The warning line of a refused or damaged image.
    static void LogProblem(const std::string& path, const std::string& problem);

protected:
    // Reads up to count bytes from the current position; *read says how many came.
    static std::unique_ptr<u8[]> ReadBlock(IVLFile* file, VLFileHandle handle, size_t count, size_t* read);
};

} // namespace vlx
