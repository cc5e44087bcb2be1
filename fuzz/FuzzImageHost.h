#pragma once
// The smallest host the image readers need: a core that answers IVLFile with
// a file system in memory, into which each fuzz input is put as one file.
#include <string>
#include "Startup/core/HostCore.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/StubCore.h"
#include "vlx/IVLImageReader.h"

namespace vlxfuzz {

class FuzzImageHost {
public:
    // Readers that claim more than this are opened but not read, so that the
    // fuzzer spends its time on parsing rather than on allocating.
    static constexpr vlx::u32 kMaxReadBytes = 1u << 22;

    FuzzImageHost() { vlx::SetHostCore(&core_); }
    ~FuzzImageHost() { vlx::SetHostCore(nullptr); }

    // Opens the input through the reader, describes it, reads it into a buffer
    // of exactly the announced size and closes it. The host keeps nothing of
    // the input afterwards: state that grows from input to input would make
    // the fuzzer give up looking for leaks.
    void Run(vlx::IVLImageReader& reader, const uint8_t* data, size_t size)
    {
        Read(reader, data, size);
        files.Forget();
    }

    vlxtest::MemoryFileSystem files;

private:
    static constexpr const char* kPath = "C:\\fuzz\\input";

    void Read(vlx::IVLImageReader& reader, const uint8_t* data, size_t size)
    {
        files.files[kPath].assign(reinterpret_cast<const char*>(data), size);
        vlx::VLReaderHandle handle = nullptr;
        if (reader.Open(kPath, &handle) != 0) return;
        vlx::VLImageInfo info;
        reader.GetImageInfo(handle, &info);
        if (info.byteSize <= kMaxReadBytes) {
            std::string pixels(info.byteSize, '\0');
            reader.Read(handle, &pixels[0], info.byteSize);
        }
        reader.Close(handle);
    }

    vlxtest::StubCore core_{&files};
};

} // namespace vlxfuzz
