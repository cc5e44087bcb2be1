// Feeds arbitrary bytes to the WAV reader as one file on the disk: the RIFF
// walk, the format chunk, and reads of the data that wrap at its end.
#include <cstddef>
#include <cstdint>
#include "FuzzSoundHost.h"
#include "VLDSoundWAVReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vlxfuzz::FuzzSoundHost host;
    static vlx::VLDSoundWAVReader reader;
    host.Run(reader, "C:\\fuzz\\input.wav", data, size);
    return 0;
}
