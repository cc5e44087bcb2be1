#pragma once
#include <cstdint>
#include <vector>
#include "VLGenMesh.h"

namespace vlgen {

// Mesh files from a VLGenMesh: the flat layout of version 0x20000 and the
// chunked node trees of the older versions (0x10805 and later: counts header,
// one root per subset and locator; 0x10701 and later: a short header and one
// group root; before: one group root and a material inside each subset). The
// joints go into a joint-tree chunk, with the root-motion joint from 0x10604.
class VLGenMeshWriter {
public:
    static std::vector<std::uint8_t> WriteFlat(const VLGenMesh& mesh);
    static std::vector<std::uint8_t> WriteLegacy(const VLGenMesh& mesh, std::uint32_t version);
};

} // namespace vlgen
