// Feeds arbitrary bytes to the JPEG reader through Open, GetImageInfo, Read and Close.
#include <cstddef>
#include <cstdint>
#include "FuzzImageHost.h"
#include "Startup/resources/VLJPEGReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vlxfuzz::FuzzImageHost host;
    static vlx::VLJPEGReader reader;
    host.Run(reader, data, size);
    return 0;
}
