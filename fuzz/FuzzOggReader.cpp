// Feeds arbitrary bytes to the Ogg Vorbis reader as one file of the file
// chain: the decoder's open over our callbacks, and reads that wrap at the end.
#include <cstddef>
#include <cstdint>
#include "FuzzSoundHost.h"
#include "VLDSoundOggReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vlxfuzz::FuzzSoundHost host;
    static vlx::VLDSoundOggReader reader;
    host.Run(reader, "C:\\fuzz\\input.ogg", data, size);
    return 0;
}
