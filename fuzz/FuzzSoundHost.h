#pragma once
// The smallest host the sound readers need: the sound module object on a
// core whose file system (the disk for WAV files, the chain for Ogg files) is
// one in memory, into which each fuzz input is put as one file.
#include <string>
#include "VLDSoundInterface.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/StubCore.h"
#include "vlx/IVLSoundReader.h"

namespace vlxfuzz {

class FuzzSoundHost {
public:
    // Streams that claim more are read in one ring's worth, as a streamed sound would.
    static constexpr vlx::u32 kMaxReadBytes = 1u << 20;

    FuzzSoundHost() { module_.SetCore(&core_, nullptr); }

    // Opens the input, describes it, reads it whole (or a ring's worth), reads
    // across its end and from the start again, and closes it. The host keeps
    // nothing of the input afterwards: state that grows from input to input
    // would make the fuzzer give up looking for leaks.
    void Run(vlx::IVLSoundReader& reader, const char* path, const uint8_t* data, size_t size)
    {
        Read(reader, path, data, size);
        files.Forget();
    }

    vlxtest::MemoryFileSystem files;

private:
    void Read(vlx::IVLSoundReader& reader, const char* path, const uint8_t* data, size_t size)
    {
        files.files[path].assign(reinterpret_cast<const char*>(data), size);
        vlx::VLReaderHandle handle = nullptr;
        if (reader.Open(path, &handle) != 0) return;
        vlx::VLSoundStreamFormat format;
        reader.GetFormat(handle, &format);
        const vlx::u32 bytes = format.totalBytes < kMaxReadBytes ? format.totalBytes : kMaxReadBytes;
        std::string pcm(bytes + 4096, '\0');
        reader.Read(handle, &pcm[0], bytes);
        reader.Read(handle, &pcm[0], static_cast<vlx::u32>(pcm.size()));
        reader.Rewind(handle);
        reader.Read(handle, &pcm[0], 4096);
        reader.Close(handle);
    }

    vlxtest::StubCore core_{&files};
    vlx::VLDSoundInterface module_;
};

} // namespace vlxfuzz
