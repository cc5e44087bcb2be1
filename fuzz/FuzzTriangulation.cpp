// Feeds arbitrary outlines to the triangulation. Bytes 0-3 seed the insertion
// order, byte 4 picks the coordinate width (0: 8 bits, 1: 16 bits, else 32
// bits), and the rest are x, y pairs of that width, little-endian. Whatever
// the outline, the call ends with 0 or 1 and every corner it hands back is a
// point of the outline.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>
#include "VLTriangulation/VLTriangulator.h"
#include "vlx/VLByteReader.h"

namespace {

vlx::s32 ReadCoordinate(vlx::VLByteReader& reader, vlx::u8 width)
{
    if (width == 0) return static_cast<vlx::s8>(reader.ReadU8());
    if (width == 1) return static_cast<vlx::s16>(reader.ReadU16());
    return reader.ReadS32();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vlx::VLTriangulator triangulator;
    vlx::VLByteReader reader(data, size);
    const vlx::u32 seed = reader.ReadU32();
    const vlx::u8 width = reader.ReadU8();
    if (reader.Failed()) return 0;
    triangulator.SetSeed(seed);

    std::vector<vlx::VLPos2D> outline;
    std::set<std::pair<vlx::s32, vlx::s32>> corners;
    for (;;) {
        vlx::VLPos2D p;
        p.x = ReadCoordinate(reader, width);
        p.y = ReadCoordinate(reader, width);
        if (reader.Failed()) break;
        outline.push_back(p);
        corners.insert({p.x, p.y});
    }

    std::vector<vlx::VLPos2D> triangles;
    const int result = triangulator.Triangulate(&outline, &triangles);
    if (result != 0 && result != 1) std::abort();
    if (triangles.size() % 3 != 0) std::abort();
    for (const vlx::VLPos2D& p : triangles)
        if (!corners.count({p.x, p.y})) std::abort();
    return 0;
}
