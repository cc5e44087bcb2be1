// Feeds arbitrary bytes to the BMP reader through Open, GetImageInfo, Read and Close.
#include <cstddef>
#include <cstdint>
#include "FuzzImageHost.h"
#include "Startup/resources/VLBMPReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vlxfuzz::FuzzImageHost host;
    static vlx::VLBMPReader reader;
    host.Run(reader, data, size);
    return 0;
}
