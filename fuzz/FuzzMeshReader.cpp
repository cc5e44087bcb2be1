// Feeds arbitrary bytes to the mesh file parser, with and without the device
// capabilities that change what it reads (shadow volumes, skinning, buffers).
#include <cstddef>
#include <cstdint>
#include "VL3D/VL3DMeshData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int capabilities : {0, 0x7}) {
        vlx::VL3DMeshData mesh;
        mesh.Parse(data, size, capabilities, false);
    }
    return 0;
}
